'use strict';
// The page is the PC's monitor and keyboard: it runs the program (hypotrochoid.js, made by
// Emscripten from the same sources as the native program), paints its screen into the canvas,
// hands it the keys typed and the taps on the picture, shows what its console writes as text,
// and says how it ended. Each run is a fresh instance of the module, and nothing of it is kept
// once it has ended.
(() => {
  const byId = (id) => document.getElementById(id);
  const screenCanvas = byId('screen');
  const viewCanvas = byId('view');
  const cursorCanvas = byId('cursor');
  const monitor = byId('monitor');
  const tube = byId('tube');
  const keysInput = byId('keys');
  const statusLine = byId('status');
  const progressLine = byId('progress');
  const consoleText = byId('console');
  const form = byId('settings');
  const adapterMenu = form.elements.adapter;
  const runAgain = byId('run-again');
  const saveButton = byId('save');
  const recordToggle = byId('record');
  const saveGifButton = byId('save-gif');
  const link = byId('link');
  const firstReplies = byId('first-replies');
  const screenContext = screenCanvas.getContext('2d');
  const viewContext = viewCanvas.getContext('2d');
  const cursorContext = cursorCanvas.getContext('2d');

  // The link's parameters and the form's fields, and the host setting each one is.
  const settingNames = {
    adapter: 'HYPOTROCHOID_ADAPTER',
    speed: 'HYPOTROCHOID_SPEED',
    key_after: 'HYPOTROCHOID_KEY_AFTER',
    record: 'HYPOTROCHOID_RECORD',
    record_step: 'HYPOTROCHOID_RECORD_STEP',
    record_speedup: 'HYPOTROCHOID_RECORD_SPEEDUP',
  };
  const parameterNames = ['adapter', 'speed', 'key_after', 'replies', 'record', 'record_step',
    'record_speedup'];
  // Given in the link only; the Record toggle stands for `record`.
  const linkOnly = new Set(['record', 'record_step', 'record_speedup']);
  const defaultAdapter = 'vga';

  // The program's line editor keeps a line in a block of 512 bytes, one kept for the line end.
  const longestLine = 511;
  const endOfFileMark = 0x1a;

  // The menu lists what the program takes; a value it does not list (from a link) is kept as
  // given, so that the run refuses it as the native program would and Run shows it again.
  function chooseAdapter(value) {
    const lower = value.toLowerCase();
    for (const option of adapterMenu.options) {
      if (!option.dataset.given && option.value === lower) {
        adapterMenu.value = option.value;
        return;
      }
    }
    for (const option of [...adapterMenu.options]) {
      if (option.dataset.given) {
        option.remove();
      }
    }
    const given = new Option(value + ' (not an adapter)', value);
    given.dataset.given = 'true';
    adapterMenu.append(given);
    adapterMenu.value = value;
  }

  // The link's values as given: a text field drops line ends from what it holds, and the program
  // must judge the value itself. Editing a field makes its own value count again.
  let given = {};

  // The first of repeated parameters counts, as URLSearchParams.get gives it. Values are taken
  // as they are: the program's settings reader judges them.
  function readLink(search) {
    const parameters = new URLSearchParams(search);
    given = {};
    for (const name of parameterNames) {
      const value = parameters.get(name) ?? '';
      given[name] = value;
      if (name === 'adapter') {
        if (adapterMenu.options.length > 0) {
          chooseAdapter(value === '' ? defaultAdapter : value);
        }
      } else if (name === 'record') {
        // Any value records, as any file name does natively.
        recordToggle.setAttribute('aria-pressed', String(value !== ''));
      } else if (!linkOnly.has(name)) {
        form.elements[name].value = value;
      }
    }
  }

  form.addEventListener('input', (event) => {
    delete given[event.target.name];
  });

  function chosenSettings() {
    const chosen = {};
    for (const name of parameterNames) {
      if (name in given) {
        chosen[name] = given[name];
      } else if (name === 'record') {
        chosen[name] = recordToggle.getAttribute('aria-pressed') === 'true' ? '1' : '';
      } else {
        chosen[name] = linkOnly.has(name) ? '' : form.elements[name].value;
      }
    }
    if (chosen.adapter === '') {
      chosen.adapter = defaultAdapter;
    }
    return chosen;
  }

  // The link that reproduces a run: only what differs from the defaults.
  function linkFor(chosen) {
    const parameters = new URLSearchParams();
    for (const name of parameterNames) {
      if (chosen[name] !== '' && !(name === 'adapter' && chosen[name] === defaultAdapter)) {
        parameters.set(name, name === 'record' ? '1' : chosen[name]);
      }
    }
    const query = parameters.toString();
    return query === '' ? location.pathname : '?' + query.replace(/%2C/g, ',');
  }

  // What a saved picture (`kind` png) or recording (gif) is called: its replies and its adapter,
  // in characters that every file system takes.
  function fileName(replies, adapter, kind) {
    const safe = (text) => text.replace(/[^A-Za-z0-9.+-]+/g, '_').replace(/^[._]+/, '')
        .slice(0, 40);
    const parts = ['hypotrochoid', ...replies.map(safe), safe(adapter.toLowerCase())];
    return parts.filter((part) => part !== '').join('_') + '.' + kind;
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

  // Text as the PC's keys: a line end is Enter, a character beyond Latin-1 a key without one.
  function textKeys(text) {
    const codes = [];
    for (const character of text.replace(/\r\n?/g, '\n')) {
      const code = character.charCodeAt(0);
      codes.push(code === 10 ? 13 : code < 256 ? code : 0);
    }
    return codes;
  }

  function describeEnd(status, text) {
    if (status === 2) {
      // The program's one line; a value's own line ends and tabs are shown, not obeyed.
      const line = text.replace(/\n$/, '').replace(/\n/g, '\\n').replace(/\t/g, '\\t') ||
          'a setting it does not know';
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

  function batchesText(batches) {
    return batches === 1 ? '1 batch drawn' : batches.toLocaleString('en') + ' batches drawn';
  }

  // The picture as the page shows it. Shown with fewer device pixels than the screen has, a
  // plain scaling would drop whole rows and columns, one-pixel axes among them; the view then
  // shows each device pixel as the highest colour in the screen pixels it covers, so that every
  // lit pixel stays visible, as the window keeps them.
  const picture = {
    indices: null,  // the screen's colour indices, as last painted
    width: 0,
    height: 0,
    lut: null,      // the palette as the canvas's bytes
    image: null,
    words: null,

    clear() {
      this.indices = null;
      screenCanvas.width = cursorCanvas.width = 640;
      screenCanvas.height = cursorCanvas.height = 480;
      this.image = null;
      viewCanvas.hidden = true;
      saveButton.disabled = true;
    },

    paint(pixels, width, height, palette) {
      if (screenCanvas.width !== width || screenCanvas.height !== height || !this.image) {
        screenCanvas.width = cursorCanvas.width = width;
        screenCanvas.height = cursorCanvas.height = height;
        this.image = screenContext.createImageData(width, height);
        this.words = new Uint32Array(this.image.data.buffer);
      }
      this.width = width;
      this.height = height;
      const lut = new Uint32Array(palette.length);
      for (let i = 0; i < palette.length; i++) {
        const rgb = palette[i];
        lut[i] = (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >>> 16) & 0xff)) >>> 0;
      }
      this.lut = lut;
      const words = this.words;
      for (let i = 0; i < pixels.length; i++) {
        words[i] = lut[pixels[i]];
      }
      screenContext.putImageData(this.image, 0, 0);
      if (!this.indices || this.indices.length !== pixels.length) {
        this.indices = new Uint8Array(pixels.length);
      }
      this.indices.set(pixels);
      saveButton.disabled = false;
      this.showView();
    },

    shownWidth: 0,  // the picture's size on the page, in CSS pixels
    shownHeight: 0,

    // The view's size in device pixels, or null when the canvas itself shows every pixel.
    viewSize() {
      const ratio = window.devicePixelRatio || 1;
      const width = Math.floor(this.shownWidth * ratio);
      const height = Math.floor(this.shownHeight * ratio);
      if (width < 1 || height < 1 || (width >= this.width && height >= this.height)) {
        return null;
      }
      return [width, height, ratio];
    },

    showView() {
      const size = this.indices ? this.viewSize() : null;
      if (!size) {
        viewCanvas.hidden = true;
        return;
      }
      // Whole device pixels, one to a view pixel: a scaling of its own would drop some again.
      const [width, height, ratio] = size;
      if (viewCanvas.width !== width || viewCanvas.height !== height) {
        viewCanvas.width = width;
        viewCanvas.height = height;
        viewCanvas.style.width = width / ratio + 'px';
        viewCanvas.style.height = height / ratio + 'px';
      }
      const image = viewContext.createImageData(width, height);
      const words = new Uint32Array(image.data.buffer);
      const spans = (from, to) => {
        const starts = new Int32Array(to + 1);
        for (let i = 0; i <= to; i++) {
          starts[i] = Math.min(from - 1, Math.floor(i * from / to));
        }
        return starts;
      };
      const columns = spans(this.width, width);
      const rows = spans(this.height, height);
      const source = this.indices;
      for (let y = 0; y < height; y++) {
        const top = rows[y];
        const bottom = Math.max(top + 1, rows[y + 1]);
        for (let x = 0; x < width; x++) {
          const left = columns[x];
          const right = Math.max(left + 1, columns[x + 1]);
          let highest = 0;
          for (let row = top; row < bottom; row++) {
            const at = row * this.width;
            for (let column = left; column < right; column++) {
              if (source[at + column] > highest) {
                highest = source[at + column];
              }
            }
          }
          words[y * width + x] = this.lut[highest];
        }
      }
      viewContext.putImageData(image, 0, 0);
      viewCanvas.hidden = false;
    },
  };
  new ResizeObserver(() => {
    const box = tube.getBoundingClientRect();
    picture.shownWidth = box.width;
    picture.shownHeight = box.height;
    picture.showView();
  }).observe(tube);

  let current = null;  // the run the page shows
  // The ended run's recording, to be saved: the GIF file as a Blob, and its name. Only the file
  // is kept, not the run that made it; the next run lets it go.
  let recording = null;

  function dropRecording() {
    recording = null;
    saveGifButton.hidden = true;
  }

  // One run of the program: the module's instance and what the page keeps for it while it runs.
  class Run {
    constructor(chosen) {
      this.chosen = chosen;
      this.keys = [];
      this.keyHead = 0;
      this.wake = null;
      this.timer = null;
      this.live = true;
      this.text = '';
      this.unshown = '';
      this.typing = chosen.replies === '';  // the page's keys type the replies
      this.typed = [];         // the line the program's editor holds, as its bytes
      this.typedShown = null;
      this.typedReplies = [];
      this.plotted = false;
      this.held = false;
      this.waitingForLine = false;
      this.cursorPlace = null;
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
      setStatus('Starting\u2026');
      progressLine.textContent = '';
      picture.clear();
      hideCursorCanvas();
      screenCanvas.setAttribute('aria-label',
          "The plotter's screen; its text is also in Console text");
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

    // Lets go of everything the run holds, so that the module and its memory go with it.
    release() {
      this.live = false;
      this.wake = null;
      this.resumeTurn = null;
      clearTimeout(this.timer);
      this.timer = null;
      this.turns.port1.onmessage = null;
      this.turns.port1.close();
      this.turns.port2.close();
      this.keys = [];
      this.keyHead = 0;
    }

    abandon() {
      this.release();
      hideCursorCanvas();
    }

    // The adapters the settings take, listed by the program: the menu's options.
    adapters(rows) {
      const listed = rows.split('\n').filter((row) => row !== '').map((row) => row.split('\t'));
      const values = [...adapterMenu.options].filter((option) => !option.dataset.given)
          .map((option) => option.value);
      if (values.join() !== listed.map(([name]) => name).join()) {
        adapterMenu.replaceChildren(...listed.map(([name, shows]) =>
          new Option(name.toUpperCase() + ' (' + shows + ')', name)));
        chooseAdapter(this.chosen.adapter);
      }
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

    // The replies from the link or the form, comma-separated; the program reads them as a file.
    replies() {
      return this.chosen.replies === '' ? null : this.chosen.replies;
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
      if (this.typedShown !== this.typed.length || this.typedChanged) {
        this.typedLine.textContent = lineText(this.typed);
        this.typedShown = this.typed.length;
        this.typedChanged = false;
      }
    }

    paint(pixels, width, height, palette) {
      if (!this.live) {
        return;
      }
      picture.paint(pixels, width, height, palette);
      this.painted = true;
    }

    keepScreenshot(pixels, width, height, palette) {
      this.paint(pixels, width, height, palette);
    }

    // Whether the run was asked to record, as the program reads it: any value.
    recorded() {
      return this.chosen.record !== '';
    }

    // The finished recording, its bytes copied out of the module's memory; offered once the
    // program has ended.
    keepRecording(bytes) {
      if (!this.live) {
        return;
      }
      this.recordingFile = new Blob([bytes], {type: 'image/gif'});
    }

    showCursor(x, y, width, height, colour) {
      if (!this.live) {
        return;
      }
      if (!this.waitingForLine) {
        this.waitingForLine = true;
        this.showText();
        const prompt = this.text.split('\n').pop().trim();
        setStatus('Waiting for reply ' + (this.typedReplies.length + 1) +
            (prompt === '' ? '' : ': ' + prompt));
      }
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
      this.cursorPlace = null;
      hideCursorCanvas();
    }

    modeLeft() {
      this.hideCursor();
    }

    plotting(batches) {
      if (!this.live || batches === 0) {
        return;
      }
      if (!this.plotted) {
        this.plotted = true;
        setStatus('Plotting' + (this.recorded() ? ', recorded' : '') +
            ': any key, or a tap on the picture, stops it');
      }
      progressLine.textContent = batchesText(batches);
    }

    holding() {
      this.held = true;
      setStatus('Stopped on a fault: press a key, or tap the picture, to close it');
    }

    // The program takes a key. While it reads a typed reply, its line editor takes it as below,
    // and the page's copy of the line follows: what the program keeps, no more.
    takeKey() {
      if (this.keyHead >= this.keys.length) {
        return -1;
      }
      const code = this.keys[this.keyHead++];
      if (this.keyHead === this.keys.length) {
        this.keys = [];
        this.keyHead = 0;
      }
      if (this.typing && !this.plotted && !this.held) {
        this.edit(code);
      }
      return code;
    }

    edit(code) {
      const line = this.typed;
      if (code === 13 || code === 10) {
        this.endLine('\n');
      } else if (code === 8 || code === 127) {
        if (line.length > 0) {
          line.pop();
          this.typedChanged = true;
        }
      } else if (code === 4) {
        line.push(endOfFileMark);
        this.endLine('');
      } else if (code !== 0 && line.length < longestLine) {
        line.push(code);
      }
    }

    endLine(lineEnd) {
      this.waitingForLine = false;
      const reply = this.typed;
      this.typed = [];
      this.typedChanged = true;
      this.showText();
      this.typedLine.before(lineText(reply.filter((code) => code !== endOfFileMark ||
          lineEnd !== '')) + lineEnd);
      this.typedReplies.push(String.fromCharCode(...reply.filter(
          (code) => code !== endOfFileMark)));
      // The link then gives the replies typed, so that the picture can be shared.
      if (this.typedReplies.length === 2) {
        link.href = linkFor({...this.chosen, replies: this.typedReplies.join(',')});
      }
    }

    press(codes) {
      if (!this.live) {
        return;
      }
      for (const code of codes) {
        this.keys.push(code);
      }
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

    // The pace waits between batches: a key ends the wait early, as it does any other.
    pause(milliseconds, wakeUp) {
      this.paused = true;
      this.waitForInput(milliseconds, wakeUp);
    }

    pausedSinceAsked() {
      const paused = this.paused;
      this.paused = false;
      return paused ? 1 : 0;
    }

    waitForInput(milliseconds, wakeUp) {
      this.showText();
      const done = () => {
        clearTimeout(this.timer);
        this.timer = null;
        this.wake = null;
        this.resume(wakeUp);
      };
      this.timer = setTimeout(done, Math.min(milliseconds, 2147483647));
      this.wake = done;
      if (this.keyHead < this.keys.length) {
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

    // Whether nothing has been given to the run yet: it waits for its first reply, and nothing
    // is typed.
    untouched() {
      return this.typing && this.typedReplies.length === 0 && this.typed.length === 0 &&
          this.keyHead >= this.keys.length && !this.plotted;
    }

    // The replies the run took: from the link, or as typed.
    takenReplies() {
      return this.typing ? this.typedReplies : this.chosen.replies.split(',');
    }

    end(status) {
      if (!this.live) {
        return;
      }
      this.showText();
      this.typedLine.textContent = '';
      const how = describeEnd(status, this.text);
      const file = this.recordingFile;
      this.recordingFile = null;
      this.release();
      hideCursorCanvas();
      if (file) {
        recording = {file, name: fileName(this.takenReplies(), this.chosen.adapter, 'gif')};
        saveGifButton.hidden = false;
        setStatus(how + '; the recording is ready: Save GIF');
      } else {
        setStatus(how);
      }
      if (picture.indices) {
        screenCanvas.setAttribute('aria-label', "The plotter's screen as the program left it, " +
            screenCanvas.width + ' by ' + screenCanvas.height + ' pixels. ' + how);
      } else {
        screenCanvas.setAttribute('aria-label', 'No picture: the program set no graphics mode. ' +
            how);
      }
      document.documentElement.dataset.ended = String(status);
    }

    fail(what) {
      if (!this.live) {
        return;
      }
      this.release();
      setStatus('The page could not run the program: ' + what);
      document.documentElement.dataset.ended = 'failed';
    }
  }

  // The line as the program's editor echoes it: an end-of-file mark as ^Z.
  function lineText(codes) {
    let text = '';
    for (const code of codes) {
      text += code === endOfFileMark ? '^Z' : String.fromCharCode(code);
    }
    return text;
  }

  function hideCursorCanvas() {
    cursorContext.clearRect(0, 0, cursorCanvas.width, cursorCanvas.height);
    cursorCanvas.classList.remove('blinking');
  }

  function setStatus(text) {
    statusLine.textContent = text;
  }

  function start() {
    if (current) {
      current.abandon();
    }
    delete document.documentElement.dataset.ended;
    dropRecording();
    const chosen = chosenSettings();
    link.href = linkFor(chosen);
    current = new Run(chosen);
    current.start();
  }

  function press(codes) {
    if (current) {
      current.press(codes);
    }
  }

  // Whether a key belongs to the control it is typed on: everything typed in a field or a menu,
  // and what presses a button or follows a link. Every other key is the PC's.
  function controlsOwnKey(target, event) {
    if (target === keysInput || !target.closest) {
      return false;
    }
    if (target.closest('input, select, textarea, [contenteditable]')) {
      return true;
    }
    if (target.closest('button, a, summary')) {
      return event.key === 'Enter' || event.key === ' ';
    }
    return false;
  }

  document.addEventListener('keydown', (event) => {
    if (controlsOwnKey(event.target, event)) {
      return;
    }
    const code = keyCode(event);
    if (code === null) {
      return;
    }
    event.preventDefault();
    press([code]);
  });
  // On-screen keyboards often send no key names; what they type arrives as input instead.
  keysInput.addEventListener('input', (event) => {
    if (event.inputType === 'deleteContentBackward') {
      press([8]);
    } else if (event.inputType === 'insertLineBreak') {
      press([13]);
    } else {
      press(textKeys(keysInput.value));
    }
    keysInput.value = '';
  });
  // A paste is typed as a whole, wherever it lands but in a field of the form.
  document.addEventListener('paste', (event) => {
    if (event.target !== keysInput && event.target.closest &&
        event.target.closest('input, select, textarea')) {
      return;
    }
    event.preventDefault();
    press(textKeys(event.clipboardData ? event.clipboardData.getData('text') : ''));
  });
  // A tap or click on the picture is a key (one that types nothing), and gives the keyboard
  // focus, which brings up an on-screen keyboard.
  monitor.addEventListener('pointerdown', (event) => {
    event.preventDefault();
    keysInput.focus({preventScroll: true});
    press([0]);
  });
  // A button clicked with the pointer hands the keyboard back to the picture; one pressed from
  // the keyboard keeps the focus, for whoever moves through the page with Tab.
  function backToThePicture(event) {
    if (event.detail > 0) {
      keysInput.focus({preventScroll: true});
    }
  }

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
  // A good first reply's link starts its run here, and stays a link to share.
  firstReplies.addEventListener('click', (event) => {
    const anchor = event.target.closest('a');
    if (!anchor || event.ctrlKey || event.metaKey || event.shiftKey || event.button !== 0) {
      return;
    }
    event.preventDefault();
    const search = new URL(anchor.href).search;
    history.pushState(null, '', search);
    readLink(search);
    start();
    keysInput.focus({preventScroll: true});
  });
  window.addEventListener('popstate', () => {
    readLink(location.search);
    start();
  });
  saveButton.addEventListener('click', async (event) => {
    backToThePicture(event);
    if (!picture.indices) {
      return;
    }
    const width = screenCanvas.width;
    const height = screenCanvas.height;
    const pixels = screenContext.getImageData(0, 0, width, height).data;
    const file = await HypotrochoidPng.encode(width, height, pixels);
    // Named by the replies taken so far: all of them once the program has read them.
    offer(file, fileName(current.takenReplies(), current.chosen.adapter, 'png'));
  });
  saveGifButton.addEventListener('click', (event) => {
    backToThePicture(event);
    if (recording) {
      offer(recording.file, recording.name);
    }
  });

  // A file offered as a download, under its name.
  function offer(file, name) {
    const anchor = document.createElement('a');
    anchor.href = URL.createObjectURL(file);
    anchor.download = name;
    document.body.append(anchor);
    anchor.click();
    anchor.remove();
    setTimeout(() => URL.revokeObjectURL(anchor.href), 60000);
  }

  // Record is a setting of the runs started from now on, as the form's fields are; a run still
  // at its first prompt, with nothing typed, starts afresh at once, so that it is recorded (or
  // not) from its start as asked.
  recordToggle.addEventListener('click', (event) => {
    const on = recordToggle.getAttribute('aria-pressed') !== 'true';
    recordToggle.setAttribute('aria-pressed', String(on));
    delete given.record;
    if (current && current.live && current.untouched()) {
      history.replaceState(null, '', linkFor(chosenSettings()));
      start();
    }
    backToThePicture(event);
  });

  // Served over HTTP, the page keeps itself for offline use; opened from disk it needs nothing.
  if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    navigator.serviceWorker.register('service_worker.js').catch((error) =>
      console.warn('the page cannot be kept for offline use:', error));
  }

  readLink(location.search);
  start();
  keysInput.focus({preventScroll: true});
})();
