"""Figure 9: the web page in headless Chromium, side by side with the native program built with
the same software arithmetic: the plot's rate at full speed, how soon the first prompt is on
the canvas after the page is loaded from a local server, how soon a key ends the plot, and what
the page costs to download. Uses what scripts/test-web builds (build-web/site and the native
program in build-web/native)."""

import dataclasses
import gzip
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from benchmark_rows import Row, milliseconds, not_built, rate, skipped
from harness import browser_page

FIGURE = "9 web page"
SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

SITE = os.path.join(SOURCE, "build-web", "site")
NATIVE = os.path.join(SOURCE, "build-web", "native", "hypotrochoid")
REPLIES = ["12.25", "15"]
# The rate is the difference of two runs, so that loading and starting cancel out.
SHORT_BATCHES, LONG_BATCHES = 5000, 55000
REPEATS = 3
FRAME_MS = 1000 / 60
PAGE_FILES = ["index.html", "page.css", "page.js", "png_file.js", "gifenc.js", "hypotrochoid.js",
              "hypotrochoid.wasm"]
LARGEST_DOWNLOAD = 100 * 1024
# The page's plot at full speed against the native program with the same arithmetic.
LEAST_PLOT_RATIO = 0.7

# Set before the page's scripts: the first frame whose canvas shows the first prompt (lit pixels
# in the screen's top text row), on the page's clock, which starts as the page is asked for.
FIRST_PROMPT_SCRIPT = """
(function look() {
  const canvas = document.getElementById('screen');
  if (canvas && window.firstPromptAt === undefined) {
    const row = canvas.getContext('2d').getImageData(0, 0, 19 * 8, 8).data;
    for (let i = 0; i < row.length; i += 4) {
      if (row[i + 3] && (row[i] || row[i + 1] || row[i + 2])) {
        window.firstPromptAt = performance.now();
        return;
      }
    }
  }
  requestAnimationFrame(look);
})();
"""


def page_plot_ms(browser, base, batches):
    browser.open(base + browser_page.query(replies=",".join(REPLIES), speed="max",
                                           key_after=batches))
    browser.wait_for_end(timeout=120)
    return browser.script("return endedAt")


def native_plot_s(batches, folder):
    start = time.perf_counter()
    browser_page.native_run(NATIVE, REPLIES, "vga", batches, folder)
    return time.perf_counter() - start


def plot_rows(browser, base):
    page_rates, native_rates = [], []
    dots = (LONG_BATCHES - SHORT_BATCHES) * 20
    with tempfile.TemporaryDirectory(prefix="hypotrochoid-bench-") as folder:
        for _ in range(REPEATS):
            short = page_plot_ms(browser, base, SHORT_BATCHES)
            long = page_plot_ms(browser, base, LONG_BATCHES)
            page_rates.append(dots / ((long - short) / 1000))
            short = native_plot_s(SHORT_BATCHES, folder)
            long = native_plot_s(LONG_BATCHES, folder)
            native_rates.append(dots / (long - short))
    page, native = statistics.median(page_rates), statistics.median(native_rates)
    return Row(FIGURE + ": plot at max speed",
               "at least %.1f x native soft (%s)" % (LEAST_PLOT_RATIO, rate(native)),
               "%s (%.2f x)" % (rate(page), page / native), page / native >= LEAST_PLOT_RATIO)


def first_prompt_row(browser, base):
    browser.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                   {"source": FIRST_PROMPT_SCRIPT})
    times = []
    for _ in range(5):
        browser.open(base)
        times.append(browser.wait_for(lambda: browser.script("return window.firstPromptAt"),
                                      what="the first prompt") / 1000)
    first = statistics.median(times)
    return Row(FIGURE + ": first prompt on the canvas", "within 500 ms of loading the page",
               milliseconds(first), first <= 0.5)


def key_row(browser, base):
    from selenium.webdriver.common.keys import Keys

    taken = []
    for _ in range(5):
        browser.open(base)  # the default pace, a batch a frame
        browser.wait_for(browser.reading_a_line, what="the first prompt")
        browser.type_keys(REPLIES[0], Keys.ENTER, REPLIES[1], Keys.ENTER)
        time.sleep(0.3)
        browser.type_keys("x")
        browser.wait_for_end()
        taken.append(browser.script("return endedAt - keyTimes[keyTimes.length - 1]"))
    key = statistics.median(taken)
    return Row(FIGURE + ": key to the plot's end", "within a frame (%.1f ms)" % FRAME_MS,
               "%.1f ms" % key, key <= FRAME_MS)


def gzipped_size(path):
    with open(path, "rb") as file:
        return len(gzip.compress(file.read(), 9))


def size_row():
    folder = sum(gzipped_size(os.path.join(SITE, name)) for name in PAGE_FILES)
    single = gzipped_size(os.path.join(SITE, browser_page.SINGLE_FILE_PAGE))
    return Row(FIGURE + ": download, gzipped", "at most %d KB" % (LARGEST_DOWNLOAD // 1024),
               "%.1f KB (the single-file page: %.1f KB)" % (folder / 1024, single / 1024),
               folder <= LARGEST_DOWNLOAD)


# Debian's Python has Selenium and PIL; another one on the PATH may not.
DEBIAN_PYTHON = "/usr/bin/python3"


def measure(_context):
    for built, path in ((os.path.exists(os.path.join(SITE, "index.html")), SITE),
                        (os.access(NATIVE, os.X_OK), NATIVE)):
        if not built:
            # Only a machine without the WebAssembly compiler cannot have the page.
            if shutil.which("emcmake") is None:
                return [skipped(FIGURE, "-", "no emcmake (Debian: emscripten)")]
            return [not_built(FIGURE, "-", path, "scripts/test-web")]
    reason = browser_page.unavailable()
    if reason and sys.executable != DEBIAN_PYTHON and os.access(DEBIAN_PYTHON, os.X_OK):
        # The repository's root on its path, for the helpers shared with the tests.
        done = subprocess.run([DEBIAN_PYTHON, os.path.abspath(__file__)], capture_output=True,
                              text=True, timeout=900, env=dict(os.environ, PYTHONPATH=SOURCE))
        if done.returncode != 0:
            raise RuntimeError(done.stderr.strip().splitlines()[-1] if done.stderr else
                               "status %d" % done.returncode)
        return [Row(**fields) for fields in json.loads(done.stdout)]
    if reason:
        return [skipped(FIGURE, "-", reason)]
    return measure_here()


def measure_here():
    rows = [size_row()]
    with browser_page.served(SITE) as base_url, browser_page.Browser() as browser:
        base = base_url + "index.html"
        rows.append(plot_rows(browser, base))
        rows.append(key_row(browser, base))
        rows.append(first_prompt_row(browser, base))
    return rows


if __name__ == "__main__":
    # As a program, under Debian's Python: the rows as JSON.
    sys.dont_write_bytecode = True
    print(json.dumps([dataclasses.asdict(row) for row in measure_here()]))
