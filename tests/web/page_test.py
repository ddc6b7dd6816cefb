#!/usr/bin/python3
"""The web page in headless Chromium against the native program built with the same software
arithmetic: for each case of a table of runs, the page served from the static folder and the
single-file page opened from disk must show the native screenshot's picture pixel for pixel,
say how the program ended with the native program's status, and hold its console text; and the
browser's console must report no error.

    python3 -m pytest page_test.py --site SITE --native NATIVE_PROGRAM [pytest options]

SITE is the folder scripts/build-web makes; NATIVE_PROGRAM the native program built with
-DHYPOTROCHOID_FLOAT=soft. Run with Debian's /usr/bin/python3, which has Selenium and PIL.
"""

import dataclasses
import io
import os
import struct
import tempfile
import time
import unittest
from typing import List, Optional

import pytest

from harness import browser_page

# Where HYPOTROCHOID_REQUIRE_WEB_TESTS=1, a skip is a failure.
pytestmark = pytest.mark.web

SITE = None
NATIVE = None
FIRST_PROMPT = "Circle ratio (>=1: "
SECOND_PROMPT = "\nPen position (>1): "


@dataclasses.dataclass
class Case:
    name: str
    replies: List[str]
    adapter: str = "vga"
    key_after: Optional[int] = None
    typed: Optional[List[str]] = None  # the replies' keys, typed on the page, when not linked
    ends: str = "Ended normally (status 0)"
    held: bool = False  # a fault's picture held until a key


def enter():
    from selenium.webdriver.common.keys import Keys
    return Keys.ENTER


CASES = [
    Case("vga", ["12.25", "15"], "vga", 1000),
    Case("ega", ["6.333", "33"], "ega", 1000),
    Case("ega64", ["3.333", "30"], "ega64", 500),
    Case("cga", ["12.25", "15"], "cga", 1000),
    Case("no adapter", ["12.25", "15"], "none", 10, ends="Ended: Mode not supported (status 0)"),
    Case("divide by zero", ["3", "-2"], "vga",
         ends="Ended on a floating-point fault: divide by 0 (status 131)"),
    Case("overflow while reading", ["1e39", "2"], "ega",
         ends="Ended on a floating-point fault: overflow (status 132)"),
    Case("lost angles", ["1e9", "2"], "vga", 3),
    Case("typed", ["12.25", "15"], "vga", 1000, typed=["12.25", "15"]),
    Case("typed with corrections", ["20.333", "59"], "ega", 300, typed=["20.35\b\b333", "59"]),
    Case("typed fault held until a key", ["3", "-2"], "cga", typed=["3", "-2"],
         ends="Ended on a floating-point fault: divide by 0 (status 131)", held=True),
]


def typed_keys(typed):
    """The keys that type the replies: each line's characters ("\\b" for Backspace), then
    Enter."""
    from selenium.webdriver.common.keys import Keys

    keys = []
    for line in typed:
        keys.extend(Keys.BACKSPACE if character == "\b" else character for character in line)
        keys.append(Keys.ENTER)
    return keys


def expected_text(case, native_text):
    """The console text the page must hold: what the native program wrote, and the replies
    typed on the page, as the page echoes them."""
    if case.typed is None:
        return native_text
    first, second = case.replies
    text = native_text.replace(FIRST_PROMPT, FIRST_PROMPT + first + "\n", 1)
    return text.replace(SECOND_PROMPT, SECOND_PROMPT + second + "\n", 1)


def picture_difference(canvas, native):
    """Where the canvas's picture differs from the native screenshot, or None."""
    from PIL import ImageChops

    if canvas.size != native.size:
        return "size %s, not %s" % (canvas.size, native.size)
    if canvas.getchannel("A").getextrema() != (255, 255):
        return "pixels left transparent"
    box = ImageChops.difference(canvas.convert("RGB"), native).getbbox()
    return None if box is None else "pixels differ within %s" % (box,)


def png_chunks(data):
    chunks = []
    at = 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.append((kind.decode(), data[at + 8:at + 8 + length]))
        at += 12 + length
    return chunks


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="hypotrochoid-web-")
        cls.server = browser_page.served(SITE)
        cls.base = cls.server.__enter__()
        cls.urls = browser_page.page_urls(SITE, cls.base)
        cls.browser = browser_page.Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.__exit__(None, None, None)
        cls.folder.cleanup()

    def native(self, case):
        return browser_page.native_run(NATIVE, case.replies, case.adapter, case.key_after,
                                       self.folder.name)

    def open(self, way, **settings):
        self.browser.open(self.urls[way] + browser_page.query(**settings))

    def assert_no_errors(self):
        self.assertEqual(self.browser.errors(), [])

    def test_each_run_draws_the_native_picture_and_says_how_it_ended(self):
        for case in CASES:
            status, text, picture = self.native(case)
            for way in self.urls:
                with self.subTest(case=case.name, page=way):
                    self.run_case(case, way, status, text, picture)

    def run_case(self, case, way, status, text, picture):
        browser = self.browser
        replies = None if case.typed else ",".join(case.replies)
        self.open(way, adapter=case.adapter, speed="max", key_after=case.key_after,
                  replies=replies)
        if case.typed:
            browser.wait_for(browser.reading_a_line, what="the first prompt")
            browser.type_keys(*typed_keys(case.typed))
        if case.held:
            browser.wait_for(lambda: "press a key" in browser.status_line(),
                             what="the fault's picture held")
            self.assertIsNone(browser.ended(), "the page ended before the key")
            self.assertIsNone(picture_difference(browser.canvas(), picture))
            browser.type_keys("x")
        self.assertEqual(browser.wait_for_end(), str(status))
        self.assertEqual(browser.status_line(), case.ends)
        self.assertEqual(browser.console_text(), expected_text(case, text))
        if case.typed:
            # The link to the run gives the replies typed.
            self.assertIn("replies=" + ",".join(case.replies),
                          browser.script("return document.getElementById('link').href"))
        canvas = browser.canvas()
        if picture is None:
            # No graphics mode was ever set: nothing was painted.
            self.assertEqual(canvas.getchannel("A").getextrema(), (0, 0))
        else:
            self.assertIsNone(picture_difference(canvas, picture))
        self.assert_no_errors()

    def test_a_key_stops_the_plot_within_a_frame(self):
        for way in self.urls:
            with self.subTest(page=way):
                self.open(way)  # the default pace: a batch a frame
                browser = self.browser
                browser.wait_for(browser.reading_a_line, what="the first prompt")
                browser.type_keys("12.25", enter(), "15", enter())
                time.sleep(0.5)
                self.assertIsNone(browser.ended(), "the plot ended before the key")
                browser.type_keys("x")
                self.assertEqual(browser.wait_for_end(), "0")
                taken = browser.script("return endedAt - keyTimes[keyTimes.length - 1]")
                # A frame is 17 ms; more than three would be a key left waiting.
                self.assertLess(taken, 50)
                self.assertEqual(browser.status_line(), "Ended normally (status 0)")
                self.assert_no_errors()

    def test_a_tap_on_the_picture_stops_the_plot(self):
        for way in self.urls:
            with self.subTest(page=way):
                self.open(way, adapter="ega")
                browser = self.browser
                browser.wait_for(browser.reading_a_line, what="the first prompt")
                browser.type_keys("6.333", enter(), "33", enter())
                time.sleep(0.3)
                self.assertIsNone(browser.ended(), "the plot ended before the tap")
                browser.click("screen")
                self.assertEqual(browser.wait_for_end(), "0")
                self.assert_no_errors()

    def test_a_key_stops_a_plot_whose_replies_came_from_the_link(self):
        for way in self.urls:
            with self.subTest(page=way):
                self.open(way, replies="7.5,12")
                browser = self.browser
                time.sleep(0.5)
                self.assertIsNone(browser.ended(), "the plot ended before the key")
                browser.type_keys("x")
                self.assertEqual(browser.wait_for_end(), "0")
                self.assert_no_errors()

    def test_a_setting_the_program_does_not_take_ends_it_before_it_starts(self):
        for way in self.urls:
            with self.subTest(page=way):
                self.open(way, speed="fast", replies="12.25,15")
                self.assertEqual(self.browser.wait_for_end(), "2")
                self.assertEqual(self.browser.status_line(),
                                 "Not started: hypotrochoid: unknown value 'fast' of speed; "
                                 "accepted: max, or dots per second from 1 to 1000000000 "
                                 "(status 2)")
                self.assert_no_errors()

    def test_the_saved_png_is_the_native_screenshot(self):
        case = CASES[1]
        status, _, picture = self.native(case)
        self.assertEqual(status, 0)
        native_path = os.path.join(self.folder.name, "native.png")
        with open(native_path, "rb") as file:
            native_chunks = png_chunks(file.read())
        for way in self.urls:
            with self.subTest(page=way):
                from PIL import Image

                self.open(way, adapter=case.adapter, speed="max", key_after=case.key_after,
                          replies=",".join(case.replies))
                self.browser.wait_for_end()
                saved_path = os.path.join(self.browser.downloads, "hypotrochoid.png")
                if os.path.exists(saved_path):
                    os.remove(saved_path)
                self.browser.click("save")
                saved = self.browser.downloaded("hypotrochoid.png")
                image = Image.open(io.BytesIO(saved))
                self.assertEqual(image.mode, "RGB")
                self.assertIsNone(picture_difference(image.convert("RGBA"), picture))
                chunks = png_chunks(saved)
                # The same header and colour space as the native file; only the compressed
                # pixel data may differ.
                self.assertEqual([c for c in chunks if c[0] != "IDAT"],
                                 [c for c in native_chunks if c[0] != "IDAT"])
                self.assert_no_errors()

    def test_run_again_runs_the_program_afresh(self):
        case = CASES[3]
        _, _, picture = self.native(case)
        for way in self.urls:
            with self.subTest(page=way):
                self.open(way, adapter=case.adapter, speed="max", key_after=case.key_after,
                          replies=",".join(case.replies))
                browser = self.browser
                browser.wait_for_end()
                browser.script("window.endedAt = undefined")
                browser.click("run-again")
                browser.wait_for(lambda: browser.script("return window.endedAt !== undefined"),
                                 what="the second run's end")
                self.assertEqual(browser.ended(), "0")
                self.assertIsNone(picture_difference(browser.canvas(), picture))
                self.assertEqual(browser.console_text(), FIRST_PROMPT + SECOND_PROMPT)
                self.assert_no_errors()

    def test_the_screen_keeps_4_3_letterboxed_at_every_page_size(self):
        browser = self.browser
        self.open("served", adapter="ega", speed="max", key_after=10, replies="6.333,33")
        browser.wait_for_end()
        try:
            for width, height in ((1024, 800), (1200, 500), (500, 900)):
                with self.subTest(size=(width, height)):
                    browser.driver.set_window_size(width, height)
                    time.sleep(0.2)
                    box = browser.script(
                        "const t = document.getElementById('tube').getBoundingClientRect();"
                        "const m = document.getElementById('monitor').getBoundingClientRect();"
                        "const s = getComputedStyle(document.getElementById('screen'));"
                        "return [t.width, t.height, m.width, m.height, s.imageRendering,"
                        "        document.getElementById('screen').width,"
                        "        document.getElementById('screen').height];")
                    tube_width, tube_height, monitor_width, monitor_height, rendering = box[:5]
                    self.assertAlmostEqual(tube_width / tube_height, 4 / 3, delta=0.01)
                    # As large as fits: one side fills the monitor.
                    self.assertTrue(abs(tube_width - monitor_width) < 1.5 or
                                    abs(tube_height - monitor_height) < 1.5, box)
                    self.assertIn(rendering, ("pixelated", "crisp-edges"))
                    self.assertEqual(box[5:], [640, 350])  # the screen's own size
        finally:
            browser.driver.set_window_size(1024, 800)


@pytest.fixture(scope="module", autouse=True)
def page_and_native(option):
    """The folder and the native program under test, before the cases' class sets up."""
    global SITE, NATIVE
    SITE, NATIVE = os.path.abspath(option("--site")), os.path.abspath(option("--native"))
