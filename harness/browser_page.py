"""The web page in a real browser, for its tests and benchmarks: headless Chromium driven by
Selenium (Debian's chromium, chromium-driver and python3-selenium), the static folder served
over HTTP on 127.0.0.1 or the single-file page opened from disk, and the native program run
with the same settings for the picture the page must match."""

import base64
import contextlib
import functools
import http.server
import io
import os
import shutil
import subprocess
import tempfile
import threading

from harness.waiting import wait_until

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
SINGLE_FILE_PAGE = "hypotrochoid.html"

# Set before any of the page's own scripts run: when the run ended, on the page's clock, and
# when each key went down, to time how soon a key ends the plot.
TIMING_SCRIPT = """
window.keyTimes = [];
document.addEventListener('keydown', () => keyTimes.push(performance.now()), true);
document.addEventListener('pointerdown', () => keyTimes.push(performance.now()), true);
new MutationObserver(() => {
  if (document.documentElement && document.documentElement.dataset.ended !== undefined &&
      window.endedAt === undefined) {
    window.endedAt = performance.now();
  }
}).observe(document, {attributes: true, subtree: true});
"""


def unavailable():
    """Why the browser cannot be driven here, or None when it can."""
    if not os.access(CHROMIUM, os.X_OK):
        return "no %s (Debian's chromium package)" % CHROMIUM
    if not os.access(CHROMEDRIVER, os.X_OK):
        return "no %s (Debian's chromium-driver package)" % CHROMEDRIVER
    try:
        import selenium  # noqa: F401
        import PIL  # noqa: F401  (what the tests read the canvas with)
    except ImportError as error:
        return "no %s for this Python (python3-selenium, python3-pil)" % error.name
    return None


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


@contextlib.contextmanager
def served(folder):
    """The folder served as `python3 -m http.server` serves it, on a free port of 127.0.0.1;
    yields the base URL."""
    handler = functools.partial(QuietHandler, directory=folder)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield "http://127.0.0.1:%d/" % server.server_address[1]
    finally:
        server.shutdown()
        server.server_close()
        thread.join()


class Browser:
    """One headless Chromium, its downloads going to a folder of its own."""

    def __init__(self):
        from selenium import webdriver
        from selenium.webdriver.chrome.options import Options
        from selenium.webdriver.chrome.service import Service

        self.downloads = tempfile.mkdtemp(prefix="hypotrochoid-downloads-")
        options = Options()
        options.binary_location = CHROMIUM
        for argument in ("--headless=new", "--disable-gpu", "--window-size=1024,800",
                         "--disable-background-timer-throttling",
                         "--disable-renderer-backgrounding"):
            options.add_argument(argument)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses root
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                    {"source": TIMING_SCRIPT})
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads,
                                     "eventsEnabled": True})

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.downloads, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def open(self, url):
        self.driver.get(url)
        self.driver.get_log("browser")  # what came before this page is not its own

    def script(self, text, *arguments):
        return self.driver.execute_script(text, *arguments)

    def wait_for(self, condition, timeout=30, what="the page"):
        return wait_until(condition, timeout, what)

    def ended(self):
        """The status the page says the program ended with (a string), or None."""
        return self.script("return document.documentElement.dataset.ended ?? null")

    def wait_for_end(self, timeout=30):
        return self.wait_for(self.ended, timeout, "the program's end")

    def status_line(self):
        return self.script("return document.getElementById('status').textContent")

    def progress(self):
        return self.script("return document.getElementById('progress').textContent")

    def emulate(self, width, height, mobile=False, scale=1):
        """The page as a screen of this size shows it; `mobile`: a phone's, with touch."""
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": width, "height": height,
                                     "deviceScaleFactor": scale, "mobile": mobile})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": mobile})

    def stop_emulating(self):
        self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": False})

    def box(self, element_id):
        """The element's place on the page's view: left, top, right, bottom, in CSS pixels."""
        return self.script("const r = document.getElementById(arguments[0])"
                           ".getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom];",
                           element_id)

    def tap(self, element_id):
        """A finger's tap at the middle of the element, as a touch screen sends it."""
        left, top, right, bottom = self.box(element_id)
        point = {"x": (left + right) / 2, "y": (top + bottom) / 2}
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchStart", "touchPoints": [point]})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchEnd", "touchPoints": []})

    def screenshot(self):
        """What the view shows, as an RGB PIL image."""
        from PIL import Image

        return Image.open(io.BytesIO(self.driver.get_screenshot_as_png())).convert("RGB")

    def paste(self, text):
        """A paste of `text` where the focus is, as the clipboard hands it to the page."""
        self.script("const data = new DataTransfer(); data.setData('text/plain', arguments[0]);"
                    "(document.activeElement || document.body).dispatchEvent(new ClipboardEvent("
                    "'paste', {clipboardData: data, bubbles: true, cancelable: true}));", text)

    def before_each_page(self, source):
        """A script run before the page's own on each page opened from now on; gives the handle
        to `stop_before_each_page`."""
        return self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                           {"source": source})["identifier"]

    def stop_before_each_page(self, identifier):
        self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                    {"identifier": identifier})

    def collect_garbage(self):
        self.driver.execute_cdp_cmd("HeapProfiler.enable", {})
        self.driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})

    def dom_counters(self):
        """The page's documents, nodes and event listeners, as Chromium counts them."""
        return self.driver.execute_cdp_cmd("Memory.getDOMCounters", {})

    def axe_violations(self, axe_source):
        """What axe-core (its script's text) finds wrong with the page as it stands: each
        violation's rule and the elements it names."""
        self.script(axe_source)
        self.driver.set_script_timeout(60)
        found = self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document, {resultTypes: ['violations']}).then((results) => done("
            "  results.violations.map((v) => v.id + ': ' + v.nodes.map((n) => n.target).join("
            "  ' '))), (error) => done(['axe failed: ' + error]));")
        return found

    def console_text(self):
        return self.script("return document.getElementById('console').textContent")

    def reading_a_line(self):
        """Whether the page shows the text cursor: a reply is awaited."""
        return self.script(
            "const c = document.getElementById('cursor');"
            "const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;"
            "for (let i = 3; i < d.length; i += 4) if (d[i]) return true; return false;")

    def canvas(self):
        """The canvas as it holds the screen: an RGBA PIL image."""
        from PIL import Image

        url = self.script("return document.getElementById('screen').toDataURL('image/png')")
        data = base64.b64decode(url.split(",", 1)[1])
        return Image.open(io.BytesIO(data)).convert("RGBA")

    def type_keys(self, *keys):
        from selenium.webdriver.common.action_chains import ActionChains

        ActionChains(self.driver).send_keys(*keys).perform()

    def click(self, element_id):
        self.driver.find_element("id", element_id).click()

    def errors(self):
        """What the browser's console reported as errors since the page was opened."""
        return [entry["message"] for entry in self.driver.get_log("browser")
                if entry["level"] == "SEVERE"]

    def downloaded(self, name, timeout=10):
        path = os.path.join(self.downloads, name)
        self.wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, timeout,
                      "the download of " + name)
        with open(path, "rb") as file:
            return file.read()


def page_urls(site, base_url):
    """The two ways the page is opened: served from the static folder, and the single-file page
    from disk."""
    return {"served": base_url + "index.html",
            "file": "file://" + os.path.join(os.path.abspath(site), SINGLE_FILE_PAGE)}


def native_refusal(program, settings):
    """The native program's status and its one line on standard error for these settings (a
    dict of HYPOTROCHOID_ names and values), run with no input."""
    env = {name: value for name, value in os.environ.items()
           if not name.startswith("HYPOTROCHOID_")}
    env.update({"HYPOTROCHOID_DISPLAY": "none"})
    env.update(settings)
    result = subprocess.run([program], stdin=subprocess.DEVNULL, capture_output=True, env=env,
                            timeout=60)
    return result.returncode, result.stderr.decode("latin-1").replace("\r", "")


def native_run(program, replies, adapter, key_after, folder, settings=None):
    """The native program on the none display with the same settings (and any more given as a
    dict of HYPOTROCHOID_ names and values): its status, its console text (standard output,
    then standard error) with the PC's line ends as plain ones, and its screenshot (an RGB PIL
    image, or None when it wrote none)."""
    from PIL import Image

    screenshot = os.path.join(folder, "native.png")
    if os.path.exists(screenshot):
        os.remove(screenshot)
    env = {name: value for name, value in os.environ.items()
           if not name.startswith("HYPOTROCHOID_")}
    env.update({"HYPOTROCHOID_DISPLAY": "none", "HYPOTROCHOID_ADAPTER": adapter,
                "HYPOTROCHOID_SPEED": "max", "HYPOTROCHOID_SCREENSHOT": screenshot})
    if key_after is not None:
        env["HYPOTROCHOID_KEY_AFTER"] = str(key_after)
    env.update(settings or {})
    replies_file = os.path.join(folder, "replies")
    with open(replies_file, "w") as file:
        file.write("".join(reply + "\n" for reply in replies))
    with open(replies_file, "rb") as stdin:
        result = subprocess.run([program], stdin=stdin, capture_output=True, env=env,
                                timeout=60)
    text = (result.stdout + result.stderr).decode("latin-1").replace("\r", "")
    picture = Image.open(screenshot).convert("RGB") if os.path.exists(screenshot) else None
    return result.returncode, text, picture


def native_recording(program, replies, adapter, key_after, folder, step=None, speedup=None):
    """The native program's recording of the same run (HYPOTROCHOID_RECORD), with the step and
    speed-up given: the GIF file's bytes."""
    recording = os.path.join(folder, "native.gif")
    if os.path.exists(recording):
        os.remove(recording)
    settings = {"HYPOTROCHOID_RECORD": recording}
    if step is not None:
        settings["HYPOTROCHOID_RECORD_STEP"] = str(step)
    if speedup is not None:
        settings["HYPOTROCHOID_RECORD_SPEEDUP"] = str(speedup)
    native_run(program, replies, adapter, key_after, folder, settings)
    with open(recording, "rb") as file:
        return file.read()


def query(**settings):
    """A link's query for the page's settings; None and empty values are left out."""
    parts = ["%s=%s" % (name, value) for name, value in settings.items()
             if value is not None and value != ""]
    return "?" + "&".join(parts) if parts else ""


if __name__ == "__main__":
    # As a program: whether the browser can be driven here; the reason and 1 when not.
    import sys

    reason = unavailable()
    if reason:
        print(reason, file=sys.stderr)
    sys.exit(1 if reason else 0)
