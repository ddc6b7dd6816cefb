'use strict';
// The page is the PC's monitor and keyboard: it runs the program (hypotrochoid.js, made by
// Emscripten from the same sources as the native program), paints its screen into the canvas,
// hands it the keys typed and the taps on the picture, shows what its console writes as text,
// and says how it ended. Each run is a fresh instance of the module.
(() => {
  const byId = (id) => document.getElementById(id);
  const screenCanvas = byId('screen');
  const cursorCanvas = byId('cursor');
  const monitor = byId('monitor');
  const keysInput = byId('keys');
  const statusLine = byId('status');
  const consoleText = byId('console');
  const form = byId('settings');
  const runAgain = byId('run-again');
  const saveButton = byId('save');
  const link = byId('link');
  const screenContext = screenCanvas.getContext('2d');
  const cursorContext = cursorCanvas.getContext('2d');

  // The link's parameters and the form's fields, and the host setting each one is.
  const settingNames = {
    adapter: 'HYPOTROCHOID_ADAPTER',
    speed: 'HYPOTROCHOID_SPEED',
    key_after: 'HYPOTROCHOID_KEY_AFTER',
  };
  const parameterNames = ['adapter', 'speed', 'key_after', 'replies'];

  function readLink() {
    const parameters = new URLSearchParams(location.search);
    for (const name of parameterNames) {
      const value = parameters.get(name);
      if (value !== null) {
        form.elements[name].value = value;
      }
    }
  }

  function chosenSettings() {
    const chosen = {};
    for (const name of parameterNames) {
      chosen[name] = form.elements[name].value.trim();
    }
    return chosen;
  }

  // The link that reproduces a run: only what differs from the defaults.
  function linkFor(chosen) {
    const parameters = new URLSearchParams();
    for (const name of parameterNames) {
      if (chosen[name] !== '' && !(name === 'adapter' && chosen[name] === 'vga')) {
        parameters.set(name, chosen[name]);
      }
    }
    const query = parameters.toString();
    return query === '' ? location.pathname : '?' + query.replace(/%2C/g, ',');
  }

  // What counts as a key, as on the window: a character (its code, 0 beyond Latin-1), a
  // function, arrow or editing key (0); not modifiers alone, nor the browser's own chords.
  const keysWithoutCharacter = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
    'Insert', 'Delete', 'Home', 'End', 'PageUp', 'PageDown', 'Clear']);
  // Tab is left to the browser, to move the focus on to the page's controls.
  const namedKeys = {Enter: 13, Backspace: 8, Escape: 27};

  function keyCode(event) {
    const key = event.key;
    if (event.isComposing || key === undefined) {
      return null;
    }
    if (event.ctrlKey && !event.altKey && !event.metaKey) {
      // End of input, as typed on the PC; every other chord is the browser's.
      const lower = key.toLowerCase();
      return lower === 'd' ? 4 : lower === 'z' ? 26 : null;
    }
    if (event.ctrlKey || event.altKey || event.metaKey) {
      return null;
    }
    if (key in namedKeys) {
      return namedKeys[key];
    }
    if (key.length === 1) {
      const code = key.charCodeAt(0);
      return code < 256 ? code : 0;
    }
    if (keysWithoutCharacter.has(key) || /^F\d+$/.test(key)) {
      return 0;
    }
    return null;
  }

  function describeEnd(status, text) {
    if (status === 2) {
      const line = text.trim().split('\n').pop() || 'a setting it does not know';
      return 'Not started: ' + line.replace(/HYPOTROCHOID_([A-Z_]+)/g,
          (_, name) => name.toLowerCase()) + ' (status 2)';
    }
    const fault = /floating-point error: ([^\r\n]+)/.exec(text);
    if (fault && status >= 129 && status <= 132) {
      return 'Ended on a floating-point fault: ' + fault[1] + ' (status ' + status + ')';
    }
    if (status === 0 && /Mode not supported/.test(text)) {
      return 'Ended: Mode not supported (status 0)';
    }
    if (status === 0) {
      return 'Ended normally (status 0)';
    }
    return 'Ended with status ' + status;
  }

  let current = null;  // the run the page shows

  // One run of the program: the module's instance and what the page keeps for it.
  class Run {
    constructor(chosen) {
      this.chosen = chosen;
      this.keys = [];
      this.wake = null;
      this.live = true;
      this.text = '';
      this.unshown = '';
      this.typed = '';
      this.typedReplies = [];
      this.readingLine = false;
      this.turns = new MessageChannel();
      this.resumeTurn = null;
      this.turns.port1.onmessage = () => {
        const resume = this.resumeTurn;
        this.resumeTurn = null;
        if (resume) {
          resume();
        }
      };
    }

    start() {
      consoleText.textContent = '';
      this.typedLine = document.createElement('span');
      this.typedLine.setAttribute('aria-hidden', 'true');
      consoleText.append(this.typedLine);
      setStatus('Running');
      runAgain.hidden = true;
      screenCanvas.setAttribute('aria-label',
          "The plotter's screen; its text is also in Console text below");
      this.lut = null;
      createHypotrochoid({
        page: this,
        arguments: [],
        stdout: (byte) => this.write(byte),
        stderr: (byte) => this.write(byte),
        onExit: (status) => this.end(status),
        onAbort: (what) => this.fail(what),
        print: (line) => console.log(line),
        printErr: (line) => console.warn(line),
      }).catch((error) => this.fail(error));
    }

    abandon() {
      this.live = false;
      this.wake = null;
      this.resumeTurn = null;
    }

    // The host's settings, as the environment gives them natively.
    setting(name) {
      for (const [field, setting] of Object.entries(settingNames)) {
        if (setting === name && this.chosen[field] !== '') {
          return this.chosen[field];
        }
      }
      return null;
    }

    // The replies from the link or the form, one a line: the program reads them from a file.
    replies() {
      if (this.chosen.replies === '') {
        return null;
      }
      return this.chosen.replies.split(',').map((reply) => reply.trim() + '\n').join('');
    }

    // What the console writes, a byte at a time; shown as the browser gets its turn.
    write(byte) {
      if (!this.live || byte === null || byte === 13) {
        return;
      }
      this.unshown += String.fromCharCode(byte);
    }

    showText() {
      if (this.unshown !== '') {
        this.text += this.unshown;
        this.typedLine.before(this.unshown);
        this.unshown = '';
      }
    }

    paint(pixels, width, height, palette) {
      if (!this.live) {
        return;
      }
      if (screenCanvas.width !== width || screenCanvas.height !== height) {
        screenCanvas.width = cursorCanvas.width = width;
        screenCanvas.height = cursorCanvas.height = height;
        this.image = null;
      }
      if (!this.image) {
        this.image = screenContext.createImageData(width, height);
        this.words = new Uint32Array(this.image.data.buffer);
      }
      // The palette as the canvas's bytes: red, green, blue, opaque.
      const lut = new Uint32Array(palette.length);
      for (let i = 0; i < palette.length; i++) {
        const rgb = palette[i];
        lut[i] = (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >>> 16) & 0xff)) >>> 0;
      }
      const words = this.words;
      for (let i = 0; i < pixels.length; i++) {
        words[i] = lut[pixels[i]];
      }
      screenContext.putImageData(this.image, 0, 0);
      this.painted = true;
    }

    keepScreenshot(pixels, width, height, palette) {
      this.paint(pixels, width, height, palette);
    }

    showCursor(x, y, width, height, colour) {
      if (!this.live) {
        return;
      }
      this.readingLine = true;
      const place = [x, y, width, height].join();
      if (place === this.cursorPlace && !this.painted) {
        return;
      }
      // Steady again wherever typing goes on, then blinking.
      this.cursorPlace = place;
      this.painted = false;
      cursorContext.clearRect(0, 0, cursorCanvas.width, cursorCanvas.height);
      cursorContext.fillStyle = '#' + colour.toString(16).padStart(6, '0');
      cursorContext.fillRect(x, y, width, height);
      cursorCanvas.classList.remove('blinking');
      void cursorCanvas.offsetWidth;
      cursorCanvas.classList.add('blinking');
    }

    hideCursor() {
      this.readingLine = false;
      this.cursorPlace = null;
      cursorContext.clearRect(0, 0, cursorCanvas.width, cursorCanvas.height);
    }

    modeLeft() {
      this.hideCursor();
    }

    holding() {
      setStatus('Stopped on a fault: press a key, or tap the picture, to close it');
    }

    takeKey() {
      return this.keys.length > 0 ? this.keys.shift() : -1;
    }

    press(code) {
      if (!this.live) {
        return;
      }
      // The reply being typed, mirrored as text; the program's own editor takes the keys.
      if (this.readingLine) {
        this.showText();
        if (code === 8 || code === 127) {
          this.typed = this.typed.slice(0, -1);
        } else if (code === 13) {
          this.typedLine.before(this.typed + '\n');
          this.typedReplies.push(this.typed);
          this.typed = '';
          // The link then gives the replies typed, so that the picture can be shared.
          if (this.typedReplies.length === 2 && this.chosen.replies === '') {
            link.href = linkFor({...this.chosen, replies: this.typedReplies.join(',')});
          }
        } else if (code >= 32) {
          this.typed += String.fromCharCode(code);
        }
        this.typedLine.textContent = this.typed;
      }
      this.keys.push(code);
      if (this.wake) {
        this.wake();
      }
    }

    // The browser's turn: drawing, events. A message comes back sooner than a timer, which
    // browsers hold back to several milliseconds.
    yieldToPage(wakeUp) {
      this.showText();
      this.resumeTurn = () => this.resume(wakeUp);
      this.turns.port2.postMessage(null);
    }

    waitForInput(milliseconds, wakeUp) {
      this.showText();
      const done = () => {
        clearTimeout(timer);
        this.wake = null;
        this.resume(wakeUp);
      };
      const timer = setTimeout(done, Math.min(milliseconds, 2147483647));
      this.wake = done;
      if (this.keys.length > 0) {
        done();
      }
    }

    // Takes the program up where it waited; it may end there, and its end is no error.
    resume(wakeUp) {
      if (!this.live) {
        return;
      }
      try {
        wakeUp();
      } catch (error) {
        if (!error || error.name !== 'ExitStatus') {
          this.fail(error);
          throw error;
        }
      }
    }

    end(status) {
      if (!this.live) {
        return;
      }
      this.showText();
      this.live = false;
      this.typedLine.textContent = '';
      cursorContext.clearRect(0, 0, cursorCanvas.width, cursorCanvas.height);
      const how = describeEnd(status, this.text);
      this.status = status;
      setStatus(how);
      screenCanvas.setAttribute('aria-label', "The plotter's screen as the program left it, " +
          screenCanvas.width + ' by ' + screenCanvas.height + ' pixels. ' + how);
      runAgain.hidden = false;
      document.documentElement.dataset.ended = String(status);
    }

    fail(what) {
      if (!this.live) {
        return;
      }
      this.live = false;
      setStatus('The page could not run the program: ' + what);
      runAgain.hidden = false;
      document.documentElement.dataset.ended = 'failed';
    }
  }

  function setStatus(text) {
    statusLine.textContent = text;
  }

  function start() {
    if (current) {
      current.abandon();
    }
    delete document.documentElement.dataset.ended;
    const chosen = chosenSettings();
    link.href = linkFor(chosen);
    current = new Run(chosen);
    current.start();
  }

  function press(code) {
    if (current) {
      current.press(code);
    }
  }

  // Keys typed anywhere but in the form's fields are the PC's.
  document.addEventListener('keydown', (event) => {
    const target = event.target;
    if (target !== keysInput && target.closest && target.closest('form, button, a, select')) {
      return;
    }
    const code = keyCode(event);
    if (code === null) {
      return;
    }
    event.preventDefault();
    press(code);
  });
  // On-screen keyboards often send no key names; what they type arrives as input instead.
  keysInput.addEventListener('input', (event) => {
    if (event.inputType === 'deleteContentBackward') {
      press(8);
    } else if (event.inputType === 'insertLineBreak') {
      press(13);
    } else {
      for (const character of keysInput.value) {
        const code = character.charCodeAt(0);
        press(code < 256 ? code : 0);
      }
    }
    keysInput.value = '';
  });
  keysInput.addEventListener('paste', (event) => {
    event.preventDefault();
    const text = event.clipboardData ? event.clipboardData.getData('text') : '';
    for (const character of text.replace(/\r/g, '')) {
      const code = character.charCodeAt(0);
      press(code === 10 ? 13 : code < 256 ? code : 0);
    }
  });
  // A tap or click on the picture is a key (one that types nothing), and gives the keyboard
  // focus, which brings up an on-screen keyboard.
  monitor.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    keysInput.focus({preventScroll: true});
    press(0);
  });

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    history.replaceState(null, '', linkFor(chosenSettings()));
    start();
    keysInput.focus({preventScroll: true});
  });
  runAgain.addEventListener('click', () => {
    start();
    keysInput.focus({preventScroll: true});
  });
  saveButton.addEventListener('click', async () => {
    const width = screenCanvas.width;
    const height = screenCanvas.height;
    const pixels = screenContext.getImageData(0, 0, width, height).data;
    const file = await HypotrochoidPng.encode(width, height, pixels);
    const anchor = document.createElement('a');
    anchor.href = URL.createObjectURL(file);
    anchor.download = 'hypotrochoid.png';
    document.body.append(anchor);
    anchor.click();
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(anchor.href), 60000);
  });

  readLink();
  start();
  keysInput.focus({preventScroll: true});
})();
