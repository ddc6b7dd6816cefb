#!/usr/bin/python3
"""The web page in headless Chromium against the native program built with the same software
arithmetic: for each case of a table of runs, the page served from the static folder and the
single-file page opened from disk must show the native screenshot's picture pixel for pixel,
say how the program ended with the native program's status, and hold its console text; and the
browser's console must report no error.

    python3 -m pytest page_test.py --site SITE --native NATIVE_PROGRAM [pytest options]

SITE is the folder scripts/build-web makes; NATIVE_PROGRAM the native program built with
-DHYPOTROCHOID_FLOAT=soft; HYPOTROCHOID_AXE_CORE the path of axe-core's axe.min.js (npm's
axe-core package), for the accessibility checks. Run with Debian's /usr/bin/python3, which has
Selenium and PIL.
"""

import dataclasses
import io
import os
import re
import shutil
import struct
import subprocess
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
AXE_CORE = os.environ.get("HYPOTROCHOID_AXE_CORE")
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")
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


def batches(progress):
    """The count in the status's "N batches drawn"."""
    return int(progress.split()[0].replace(",", ""))


def describe_native_end(status, text):
    """How the page must say a run ended, from the native run's status and text."""
    fault = re.search(r"floating-point error: ([^\r\n]+)", text)
    if fault and 129 <= status <= 132:
        return "Ended on a floating-point fault: %s (status %d)" % (fault[1], status)
    if status == 0 and "Mode not supported" in text:
        return "Ended: Mode not supported (status 0)"
    return "Ended normally (status 0)" if status == 0 else "Ended with status %d" % status


@dataclasses.dataclass
class Recorded:
    name: str
    replies: List[str]
    adapter: str
    key_after: Optional[int] = None
    step: Optional[int] = None     # record_step
    speedup: Optional[int] = None  # record_speedup
    saved_as: str = ""


# Runs recorded in the page and natively alike: each frame as played must be the same.
RECORDED = [
    Recorded("vga", ["12.25", "15"], "vga", 300, saved_as="hypotrochoid_12.25_15_vga.gif"),
    Recorded("cga, a frame every 7 batches, 4 times faster", ["12.25", "15"], "cga", 200, 7, 4,
             saved_as="hypotrochoid_12.25_15_cga.gif"),
    Recorded("ega64 to a fault's report", ["3", "-2"], "ega64",
             saved_as="hypotrochoid_3_-2_ega64.gif"),
]


def played_frames(data):
    """A GIF as a browser plays it: each frame drawn over the one before, as an RGB picture,
    with how long it stands in milliseconds; and whether it loops forever."""
    from PIL import Image, ImageSequence

    image = Image.open(io.BytesIO(data))
    frames = [(frame.convert("RGB"), frame.info.get("duration"))
              for frame in ImageSequence.Iterator(image)]
    return frames, image.info.get("loop") == 0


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

    def save(self, name, button="save"):
        """Clicks Save PNG (or another button that saves); the file it saves, which must be
        called `name`."""
        saved_path = os.path.join(self.browser.downloads, name)
        if os.path.exists(saved_path):
            os.remove(saved_path)
        self.browser.click(button)
        return self.browser.downloaded(name)

    def run_from_the_form(self, **fields):
        """Sets the form's fields (the others left as they are) and clicks Run."""
        self.browser.script(
            "const form = document.getElementById('settings');"
            "for (const [name, value] of Object.entries(arguments[0])) {"
            "  form.elements[name].value = value;"
            "  form.elements[name].dispatchEvent(new Event('input', {bubbles: true})); }"
            "delete document.documentElement.dataset.ended;"
            "form.querySelector('button[type=submit]').click();", fields)

    def assert_nothing_shown(self):
        """No picture on the canvas and none to save: the run set no graphics mode."""
        self.assertEqual(self.browser.canvas().getchannel("A").getextrema(), (0, 0))
        self.assertTrue(self.browser.script("return document.getElementById('save').disabled"))
        self.assertTrue(self.browser.script("return document.getElementById('save-gif').hidden"))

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

    def test_on_a_touch_screen_a_tap_brings_the_keyboard_and_stops_the_plot(self):
        browser = self.browser
        try:
            browser.emulate(390, 844, True)
            for way in self.urls:
                with self.subTest(page=way):
                    self.open(way)
                    browser.wait_for(browser.reading_a_line, what="the first prompt")
                    browser.script("document.activeElement.blur()")
                    browser.tap("screen")
                    # The keyboard's field has the focus, which brings up an on-screen keyboard.
                    self.assertEqual(browser.script("return document.activeElement.id"), "keys")
                    browser.script("const keys = document.getElementById('keys');"
                                   "keys.value = '7.5'; keys.dispatchEvent(new InputEvent("
                                   "'input', {inputType: 'insertText', data: '7.5'}));"
                                   "keys.dispatchEvent(new InputEvent('input', "
                                   "{inputType: 'insertLineBreak'}));")
                    browser.type_keys("12", enter())
                    browser.wait_for(lambda: browser.status_line().startswith("Plotting"),
                                     what="the plot")
                    browser.tap("screen")
                    self.assertEqual(browser.wait_for_end(), "0")
                    self.assertEqual(browser.console_text(),
                                     FIRST_PROMPT + "7.5\n" + SECOND_PROMPT + "12\n")
                    self.assert_no_errors()
        finally:
            browser.stop_emulating()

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
                saved = self.save("hypotrochoid_6.333_33_ega.png")
                image = Image.open(io.BytesIO(saved))
                self.assertEqual(image.mode, "RGB")
                self.assertIsNone(picture_difference(image.convert("RGBA"), picture))
                chunks = png_chunks(saved)
                # The same header and colour space as the native file; only the compressed
                # pixel data may differ.
                self.assertEqual([c for c in chunks if c[0] != "IDAT"],
                                 [c for c in native_chunks if c[0] != "IDAT"])
                self.assert_no_errors()

    def test_a_recorded_run_plays_as_the_native_recording(self):
        from PIL import ImageChops

        for case in RECORDED:
            native, native_loops = played_frames(browser_page.native_recording(
                NATIVE, case.replies, case.adapter, case.key_after, self.folder.name, case.step,
                case.speedup))
            self.assertTrue(native_loops)
            for way in self.urls:
                with self.subTest(case=case.name, page=way):
                    self.open(way, adapter=case.adapter, speed="max", key_after=case.key_after,
                              replies=",".join(case.replies), record=1, record_step=case.step,
                              record_speedup=case.speedup)
                    self.browser.wait_for_end()
                    self.assertTrue(self.browser.status_line().endswith(
                        "; the recording is ready: Save GIF"), self.browser.status_line())
                    frames, loops = played_frames(self.save(case.saved_as, "save-gif"))
                    self.assertTrue(loops)
                    self.assertEqual([delay for _, delay in frames],
                                     [delay for _, delay in native])
                    differing = [n for n, ((shown, _), (expected, _))
                                 in enumerate(zip(frames, native))
                                 if shown.size != expected.size or
                                 ImageChops.difference(shown, expected).getbbox() is not None]
                    self.assertEqual(differing, [], "frames that differ from the native ones")
                    self.assert_no_errors()

    def test_the_record_toggle_records_the_runs_it_is_on_for(self):
        browser = self.browser
        for way in self.urls:
            with self.subTest(page=way):
                self.open(way, speed="max", key_after=40)
                browser.wait_for(browser.reading_a_line, what="the first prompt")
                # At its first prompt, with nothing typed, the run starts afresh, recorded.
                browser.click("record")
                self.assertEqual(browser.script(
                    "return document.getElementById('record').getAttribute('aria-pressed')"),
                    "true")
                self.assertIn("record=1", browser.script("return location.search"))
                browser.wait_for(browser.reading_a_line, what="the recorded run's prompt")
                browser.type_keys("12.25", enter(), "15", enter())
                self.assertEqual(browser.wait_for_end(), "0")
                self.assertEqual(browser.status_line(),
                                 "Ended normally (status 0); the recording is ready: Save GIF")
                self.assertIn("record=1", browser.script(
                    "return document.getElementById('link').href"))
                frames, _ = played_frames(self.save("hypotrochoid_12.25_15_vga.gif",
                                                    "save-gif"))
                # The recording ends on the picture as the run left it.
                self.assertIsNone(picture_difference(frames[-1][0].convert("RGBA"),
                                                     browser.canvas().convert("RGB")))
                # Off again: an ended run is left as it is, and the next one is not recorded.
                browser.click("record")
                self.assertFalse(browser.script("return document.getElementById('save-gif')"
                                                ".hidden"))
                browser.script("delete document.documentElement.dataset.ended")
                browser.click("run-again")
                browser.wait_for(browser.reading_a_line, what="the next run's prompt")
                self.assertTrue(browser.script("return document.getElementById('save-gif')"
                                               ".hidden"))
                browser.type_keys("12.25", enter(), "15", enter())
                self.assertEqual(browser.wait_for_end(), "0")
                self.assertEqual(browser.status_line(), "Ended normally (status 0)")
                self.assertTrue(browser.script("return document.getElementById('save-gif')"
                                               ".hidden"))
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

    def test_a_long_paste_is_taken_as_the_line_editor_takes_it(self):
        # The editor keeps 511 characters of a line; a paste far longer ends in time, and the
        # page's copy of the line, and its link, hold what the program kept.
        kept = "12.25" + " " * 506
        case = Case("pasted", ["12.25", "15"], "vga", 100)
        _, _, picture = self.native(case)
        for way in self.urls:
            with self.subTest(page=way):
                self.open(way, speed="max", key_after=100)
                browser = self.browser
                browser.wait_for(browser.reading_a_line, what="the first prompt")
                browser.paste(kept + " " * 200000 + "\n15\n")
                self.assertEqual(browser.wait_for_end(timeout=20), "0")
                self.assertEqual(browser.console_text(),
                                 FIRST_PROMPT + kept + "\n" + SECOND_PROMPT + "15\n")
                self.assertIsNone(picture_difference(browser.canvas(), picture))
                linked = browser.script("return new URL(document.getElementById('link').href)"
                                        ".searchParams.get('replies')")
                self.assertEqual(linked, kept + ",15")
                self.assert_no_errors()

    def test_replies_typed_before_the_program_is_ready_are_shown(self):
        browser = self.browser
        # The module is held back a moment, as on a slow connection, while the replies are typed.
        held = browser.before_each_page(
            "const instantiate = WebAssembly.instantiate;"
            "WebAssembly.instantiate = (...a) => new Promise((resolve) => setTimeout(resolve, 400))"
            "  .then(() => instantiate(...a));")
        try:
            for way in self.urls:
                with self.subTest(page=way):
                    self.open(way, speed="max", key_after=50)
                    browser.type_keys("12.25", enter(), "15", enter())
                    self.assertEqual(browser.wait_for_end(), "0")
                    self.assertEqual(browser.console_text(),
                                     FIRST_PROMPT + "12.25\n" + SECOND_PROMPT + "15\n")
                    self.assert_no_errors()
        finally:
            browser.stop_before_each_page(held)

    def test_an_ended_run_is_not_kept(self):
        browser = self.browser
        self.open("served")  # a run left waiting at its first prompt
        browser.wait_for(browser.reading_a_line, what="the first prompt")
        # Every run's module and the page's run object, watched without being held.
        browser.script(
            "window.runs = [];"
            "const create = window.createHypotrochoid;"
            "window.createHypotrochoid = (module) => {"
            "  runs.push([new WeakRef(module), new WeakRef(module.page)]);"
            "  return create(module); };")
        # Each recorded: the first starts afresh for it. One run ended from the form while the
        # first waits, then runs ended by Run again, the last also waiting at its prompt.
        browser.click("record")
        browser.wait_for(browser.reading_a_line, what="the recorded run's prompt")
        self.run_from_the_form(speed="max", key_after="5", replies="12.25,15")
        browser.wait_for_end()
        counted = None
        for run in range(12):
            if run == 2:
                browser.collect_garbage()
                counted = browser.dom_counters()
            browser.script("delete document.documentElement.dataset.ended")
            browser.click("run-again")
            browser.wait_for_end()
        browser.collect_garbage()
        after = browser.dom_counters()
        self.assertLessEqual(after["jsEventListeners"], counted["jsEventListeners"])
        self.assertLessEqual(after["nodes"], counted["nodes"] + 10)
        self.run_from_the_form(replies="")
        browser.wait_for(browser.reading_a_line, what="the last run's prompt")
        browser.collect_garbage()
        kept = browser.script("return runs.slice(0, -1).filter(([module, run]) =>"
                              "  module.deref() !== undefined || run.deref() !== undefined)"
                              "  .length")
        self.assertEqual(kept, 0, "ended runs still held")
        self.assert_no_errors()

    def test_link_values_are_read_as_the_native_settings(self):
        # Each: the link's parameters, and the native settings that must end alike (the same
        # refusal, or the same picture).
        cases = [
            ({"adapter": "CGA"}, {"HYPOTROCHOID_ADAPTER": "CGA"}),
            ({"adapter": "Ega64"}, {"HYPOTROCHOID_ADAPTER": "Ega64"}),
            ({"adapter": "bogus"}, {"HYPOTROCHOID_ADAPTER": "bogus"}),
            ({"adapter": "<b>vga</b>"}, {"HYPOTROCHOID_ADAPTER": "<b>vga</b>"}),
            ({"adapter": " vga"}, {"HYPOTROCHOID_ADAPTER": " vga"}),
            ({"speed": "fast"}, {"HYPOTROCHOID_SPEED": "fast"}),
            ({"speed": "0"}, {"HYPOTROCHOID_SPEED": "0"}),
            ({"speed": "10\n"}, {"HYPOTROCHOID_SPEED": "10\n"}),
            ({"speed": "MAX"}, {"HYPOTROCHOID_SPEED": "MAX"}),
            ({"key_after": " 1000"}, {"HYPOTROCHOID_KEY_AFTER": " 1000"}),
            ({"key_after": "-1"}, {"HYPOTROCHOID_KEY_AFTER": "-1"}),
            ({"key_after": "1e3"}, {"HYPOTROCHOID_KEY_AFTER": "1e3"}),
            ({"record": "1", "record_step": "0"}, {"HYPOTROCHOID_RECORD_STEP": "0"}),
            ({"record_step": " 5"}, {"HYPOTROCHOID_RECORD_STEP": " 5"}),
            ({"record": "1", "record_speedup": "1001"}, {"HYPOTROCHOID_RECORD_SPEEDUP": "1001"}),
            ({"record_speedup": "2x"}, {"HYPOTROCHOID_RECORD_SPEEDUP": "2x"}),
            # The first of repeated parameters counts.
            ({"adapter": ["cga", "bogus"]}, {"HYPOTROCHOID_ADAPTER": "cga"}),
            ({"key_after": ["x", "10"]}, {"HYPOTROCHOID_KEY_AFTER": "x"}),
        ]
        from urllib.parse import urlencode
        for parameters, native in cases:
            status, line = browser_page.native_refusal(NATIVE, native)
            for way in self.urls:
                with self.subTest(link=parameters, page=way):
                    given = {"replies": "12.25,15", "key_after": "20", "speed": "max"}
                    given.update(parameters)
                    self.browser.open(self.urls[way] + "?" + urlencode(given, doseq=True))
                    ended = self.browser.wait_for_end()
                    if status == 2:
                        self.assertEqual(ended, "2")
                        shown = re.sub(r"HYPOTROCHOID_([A-Z_]+)", lambda m: m[1].lower(),
                                       line.rstrip("\n").replace("\n", "\\n"))
                        self.assertEqual(self.browser.status_line(),
                                         "Not started: " + shown + " (status 2)")
                        self.assertEqual(self.browser.script(
                            "return document.getElementById('status').children.length"), 0)
                        self.assert_nothing_shown()
                    else:
                        self.assertEqual(ended, "0")
                        adapter = native.get("HYPOTROCHOID_ADAPTER", "vga")
                        key_after = native.get("HYPOTROCHOID_KEY_AFTER", "20")
                        _, _, picture = self.native(Case("linked", ["12.25", "15"], adapter,
                                                         int(key_after)))
                        self.assertIsNone(picture_difference(self.browser.canvas(), picture))
                        self.assertEqual(self.browser.script(
                            "return document.forms.settings.elements.adapter.value"),
                            adapter.lower())
                    self.assert_no_errors()

    def test_a_replies_value_that_holds_a_line_end_starts_no_run(self):
        for way in self.urls:
            with self.subTest(page=way):
                self.open(way, replies="12.25%0A,15")
                self.assertEqual(self.browser.wait_for_end(), "2")
                self.assertEqual(self.browser.status_line(),
                                 "Not started: hypotrochoid: unknown value '12.25\\n,15' of "
                                 "replies; accepted: the replies, comma-separated, without line "
                                 "ends (status 2)")
                self.assert_nothing_shown()
                self.assert_no_errors()

    def test_the_adapter_menu_lists_the_adapters_the_program_takes(self):
        _, line = browser_page.native_refusal(NATIVE, {"HYPOTROCHOID_ADAPTER": "?"})
        accepted = line.strip().rsplit("accepted: ", 1)[1].split(", ")
        for way in self.urls:
            with self.subTest(page=way):
                self.open(way, adapter="bogus", replies="1,2")
                self.browser.wait_for_end()
                options = self.browser.script(
                    "return [...document.forms.settings.elements.adapter.options]"
                    ".map((o) => o.value)")
                # The link's unknown value is kept, to be refused again by Run.
                self.assertEqual(options, accepted + ["bogus"])

    def test_a_reply_of_megabytes_is_read_as_natively(self):
        reply = "1" * 3000000
        status, text, _ = browser_page.native_run(NATIVE, [reply, "2"], "vga", 10,
                                                  self.folder.name)
        for way in self.urls:
            with self.subTest(page=way):
                self.open(way, speed="max", key_after=10)
                self.browser.wait_for(self.browser.reading_a_line, what="the first prompt")
                self.browser.script("window.reply = '1'.repeat(3000000) + ',2'")
                self.browser.script(
                    "const form = document.getElementById('settings');"
                    "form.elements.replies.value = reply;"
                    "form.elements.replies.dispatchEvent(new Event('input', {bubbles: true}));"
                    "delete document.documentElement.dataset.ended;"
                    "form.querySelector('button[type=submit]').click();")
                self.assertEqual(self.browser.wait_for_end(timeout=60), str(status))
                self.assertEqual(self.browser.status_line(), describe_native_end(status, text))
                self.assert_no_errors()

    def test_a_new_run_leaves_nothing_of_the_last_on_the_screen(self):
        browser = self.browser
        case = CASES[0]
        _, _, picture = self.native(case)
        for way in self.urls:
            with self.subTest(page=way):
                # Recorded, so that a recording of the last run must not be left offered either.
                self.open(way, adapter=case.adapter, record=1)
                browser.wait_for(browser.reading_a_line, what="the first prompt")
                # Started from the form while the last run waits at its prompt: no cursor of it.
                self.run_from_the_form(speed="max", key_after=str(case.key_after),
                                       replies=",".join(case.replies))
                self.assertEqual(browser.wait_for_end(), "0")
                self.assertFalse(browser.reading_a_line(), "the last run's cursor is still shown")
                self.assertIsNone(picture_difference(browser.canvas(), picture))
                # A run that sets no mode shows, labels and saves no earlier picture.
                self.run_from_the_form(adapter="none")
                self.assertEqual(browser.wait_for_end(), "0")
                self.assertEqual(browser.status_line(), "Ended: Mode not supported (status 0)")
                self.assert_nothing_shown()
                self.assertIn("No picture", browser.script(
                    "return document.getElementById('screen').getAttribute('aria-label')"))
                self.assert_no_errors()

    def test_keys_reach_the_program_whatever_control_was_clicked(self):
        browser = self.browser
        for way in self.urls:
            for control in ("save", "run-again"):
                with self.subTest(page=way, control=control):
                    self.open(way, speed="max", key_after=50)
                    browser.wait_for(browser.reading_a_line, what="the first prompt")
                    browser.click(control)
                    browser.wait_for(browser.reading_a_line, what="the prompt")
                    browser.type_keys("12.25", enter(), "15", enter())
                    self.assertEqual(browser.wait_for_end(), "0")
                    self.assertEqual(browser.console_text(),
                                     FIRST_PROMPT + "12.25\n" + SECOND_PROMPT + "15\n")
                    self.assert_no_errors()
            with self.subTest(page=way, control="a focused button"):
                # A button's own keys press it; the others are the program's.
                self.open(way)
                browser.wait_for(browser.reading_a_line, what="the first prompt")
                browser.script("document.getElementById('save').focus()")
                browser.type_keys("7.5")
                browser.wait_for(lambda: "7.5" in browser.console_text(), what="the keys typed")

    def test_saved_pictures_are_named_by_their_replies_and_adapter(self):
        browser = self.browser
        # The recording is named as the picture is, but .gif.
        cases = [
            ({"replies": "12.25,15"}, None, "hypotrochoid_12.25_15_vga"),
            ({"replies": "3.333,30", "adapter": "EGA64"}, None, "hypotrochoid_3.333_30_ega64"),
            ({"replies": "1/2,<3>:x"}, None, "hypotrochoid_1_2_3_x_vga"),
            ({"adapter": "cga"}, ["7.5", "12"], "hypotrochoid_7.5_12_cga"),
        ]
        for parameters, typed, name in cases:
            with self.subTest(name=name):
                self.open("served", speed="max", key_after=5, record=1, **parameters)
                if typed:
                    browser.wait_for(browser.reading_a_line, what="the first prompt")
                    browser.type_keys(*typed_keys(typed))
                browser.wait_for_end()
                self.assertTrue(self.save(name + ".png").startswith(b"\x89PNG"))
                self.assertTrue(self.save(name + ".gif", "save-gif").startswith(b"GIF89a"))

    def test_the_status_says_which_reply_is_awaited_and_how_far_the_plot_is(self):
        browser = self.browser
        self.open("served")
        browser.wait_for(browser.reading_a_line, what="the first prompt")
        self.assertEqual(browser.status_line(), "Waiting for reply 1: Circle ratio (>=1:")
        browser.type_keys("12.25", enter())
        browser.wait_for(lambda: browser.status_line() == "Waiting for reply 2: Pen position (>1):",
                         what="the second prompt's status")
        browser.type_keys("15", enter())
        browser.wait_for(lambda: browser.status_line().startswith("Plotting"), what="the plot")
        first = browser.wait_for(browser.progress, what="the batches drawn")
        time.sleep(0.6)
        later = browser.progress()
        self.assertLess(batches(first), batches(later))
        browser.type_keys("x")
        browser.wait_for_end()
        self.assertEqual(browser.status_line(), "Ended normally (status 0)")
        # The count is the batches the program drew, whether the pace waited between them or
        # the plot went flat out.
        for speed in ("max", "1200"):
            with self.subTest(speed=speed):
                self.open("served", speed=speed, key_after=30, replies="12.25,15")
                browser.wait_for_end()
                self.assertEqual(browser.progress(), "30 batches drawn")

    def test_the_good_first_replies_are_the_readmes_and_start_their_runs(self):
        with open(README) as file:
            readme = file.read()
        table = readme.split("Good first replies", 1)[1].split("\n\n")[1]
        rows = [[cell.strip() for cell in line.strip("|").split("|")]
                for line in table.splitlines()[2:]]
        browser = self.browser
        for way in self.urls:
            with self.subTest(page=way):
                self.open(way, adapter="ega", speed="max")
                browser.wait_for(browser.reading_a_line, what="the first prompt")
                links = browser.script(
                    "return [...document.querySelectorAll('#first-replies li')].map((item) => ["
                    "  item.querySelector('a').getAttribute('href'),"
                    "  item.textContent.replace(item.querySelector('a').textContent, '').trim()])")
                self.assertEqual(links, [["?replies=%s,%s" % (r, p), what] for r, p, what in rows])
                browser.driver.find_element("css selector", "#first-replies a").click()
                browser.wait_for(lambda: browser.status_line().startswith("Plotting"),
                                 what="the plot of the first reply")
                self.assertEqual(browser.script("return location.search"),
                                 "?replies=%s,%s" % tuple(rows[0][:2]))
                browser.type_keys("x")
                self.assertEqual(browser.wait_for_end(), "0")
                self.assertEqual(browser.console_text(), FIRST_PROMPT + SECOND_PROMPT)
                self.assertEqual(browser.script(
                    "return document.forms.settings.elements.adapter.value"), "vga")
                self.assert_no_errors()

    def test_after_one_visit_the_page_opens_and_plots_offline(self):
        case = CASES[1]
        _, _, picture = self.native(case)
        browser = self.browser
        link = browser_page.query(adapter=case.adapter, speed="max", key_after=case.key_after,
                                  replies=",".join(case.replies))
        # A server of its own, to be shut down: the network gone.
        with browser_page.served(SITE) as base:
            browser.open(base + "index.html")
            browser.wait_for(browser.reading_a_line, what="the first prompt")
            browser.driver.set_script_timeout(30)
            browser.driver.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "navigator.serviceWorker.ready.then(() => done(true));")
        # Only what the service worker kept may serve the page: not the browser's own cache.
        browser.driver.execute_cdp_cmd("Network.clearBrowserCache", {})
        for address in ("index.html" + link, link):
            with self.subTest(address=address):
                browser.open(base + address)
                self.assertEqual(browser.wait_for_end(), "0")
                self.assertEqual(browser.status_line(), case.ends)
                self.assertIsNone(picture_difference(browser.canvas(), picture))
                self.assert_no_errors()
        # The GIF encoder is kept too: a recorded run still offers its file.
        browser.open(base + "index.html" + link + "&record=1")
        self.assertEqual(browser.wait_for_end(), "0")
        self.assertEqual(browser.status_line(), case.ends + "; the recording is ready: Save GIF")
        self.assert_no_errors()

    def test_a_new_build_replaces_the_kept_copy(self):
        # The service worker names what it keeps by the site's files: a file changed, a new name.
        with tempfile.TemporaryDirectory() as folder:
            site = os.path.join(folder, "site")
            shutil.copytree(SITE, site)
            template = os.path.join(os.path.dirname(README), "web", "service_worker.js")
            script = os.path.join(os.path.dirname(README), "cmake", "web", "service_worker.cmake")

            def version():
                output = os.path.join(folder, "service_worker.js")
                subprocess.run(["cmake", "-DTEMPLATE=" + template, "-DSITE=" + site,
                                "-DOUTPUT=" + output, "-P", script], check=True)
                with open(output) as file:
                    return re.search(r"const version = '([0-9a-f]+)'", file.read())[1]

            with open(os.path.join(SITE, "service_worker.js")) as file:
                self.assertIn("const version = '%s'" % version(), file.read())
            before = version()
            with open(os.path.join(site, "hypotrochoid.wasm"), "ab") as file:
                file.write(b"\0")
            self.assertNotEqual(version(), before)

    def test_the_page_is_an_installable_app_with_its_own_icons(self):
        from PIL import Image

        browser = self.browser
        self.open("served", replies="12.25,15", speed="max", key_after=10)
        browser.wait_for_end()
        browser.driver.set_script_timeout(30)
        browser.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "navigator.serviceWorker.ready.then(() => done(true));")
        # As Chromium judges it: a manifest without errors, and nothing that keeps it from
        # being installed.
        self.assertEqual(browser.driver.execute_cdp_cmd("Page.getAppManifest", {})["errors"], [])
        self.assertEqual(browser.driver.execute_cdp_cmd(
            "Page.getInstallabilityErrors", {})["installabilityErrors"], [])
        manifest = browser.script(
            "return fetch(document.querySelector('link[rel=manifest]').href)"
            ".then((r) => r.json())")
        self.assertEqual(manifest["display"], "standalone")
        sizes = {icon["sizes"]: icon["src"] for icon in manifest["icons"]}
        favicon = browser.script("return document.querySelector('link[rel=icon]')"
                                 ".getAttribute('href')")
        for size, name in ((192, sizes.get("192x192")), (512, sizes.get("512x512")),
                           (32, favicon)):
            with self.subTest(icon=size):
                self.assertIsNotNone(name)
                with Image.open(os.path.join(SITE, name)) as icon:
                    self.assertEqual(icon.size, (size, size))
                    self.assertEqual(icon.mode, "RGBA")
                    # The program's own curve: lit, on a transparent ground.
                    alpha = icon.getchannel("A")
                    self.assertEqual(alpha.getpixel((0, 0)), 0)
                    self.assertGreater(sum(1 for a in alpha.getdata() if a > 128), size)
        # Opened from disk, the page has its favicon written in, and no manifest to fetch.
        self.open("file")
        self.assertTrue(browser.script("return document.querySelector('link[rel=icon]')"
                                       ".href.startsWith('data:image/png,')"))
        self.assertIsNone(browser.script("return document.querySelector('link[rel=manifest]')"))
        self.assert_no_errors()

    def test_every_control_is_reached_from_the_keyboard_with_a_visible_focus(self):
        # Save GIF is there to reach only once a recording is ready.
        for record in ("", "1"):
            for way in self.urls:
                with self.subTest(page=way, record=record):
                    self.reach_every_control(way, record)

    def reach_every_control(self, way, record):
        from selenium.webdriver.common.keys import Keys

        browser = self.browser
        controls = (["run-again", "save"] + (["save-gif"] if record else []) +
                    ["adapter", "speed", "key_after", "replies", "Run", "record", "link"] +
                    ["first reply %d" % n for n in range(6)] + ["console", "gifenc"])
        self.open(way, replies="12.25,15", speed="max", key_after=10, record=record)
        browser.wait_for_end()
        reached = []
        browser.script("document.getElementById('keys').focus()")
        for _ in range(len(controls)):
            browser.type_keys(Keys.TAB)
            reached.append(browser.script(
                "const e = document.activeElement;"
                "const s = getComputedStyle(e);"
                "const name = e.id || e.name || e.textContent.trim();"
                "const n = [...document.querySelectorAll('#first-replies a')].indexOf(e);"
                "return [n >= 0 ? 'first reply ' + n : name,"
                "        s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2];"))
        self.assertEqual([name for name, _ in reached], controls)
        self.assertEqual([name for name, ringed in reached if not ringed], [])
        # Space on the focused toggle turns Record over, for the runs to come.
        browser.script("document.getElementById('record').focus()")
        browser.type_keys(Keys.SPACE)
        self.assertEqual(browser.script(
            "return document.getElementById('record').getAttribute('aria-pressed')"),
            "false" if record else "true")
        # Enter on a focused button presses it: Run again from the keyboard, recorded as the
        # toggle now says.
        browser.script("document.getElementById('run-again').focus();"
                       "delete document.documentElement.dataset.ended")
        browser.type_keys(Keys.ENTER)
        self.assertEqual(browser.wait_for_end(), "0")
        self.assertEqual(browser.script("return document.getElementById('save-gif').hidden"),
                         bool(record))

    def test_axe_core_finds_no_violation_in_any_state(self):
        self.assertIsNotNone(AXE_CORE, "HYPOTROCHOID_AXE_CORE: no axe-core to run")
        with open(AXE_CORE) as file:
            axe = file.read()
        browser = self.browser
        screens = [("phone", 390, 844, True), ("desktop", 1280, 800, False)]
        try:
            for screen, width, height, mobile in screens:
                browser.emulate(width, height, mobile)
                for way in self.urls:
                    self.open(way)
                    browser.wait_for(browser.reading_a_line, what="the first prompt")
                    with self.subTest(screen=screen, page=way, state="waiting for a reply"):
                        self.assertEqual(browser.axe_violations(axe), [])
                    browser.type_keys("12.25", enter(), "15", enter())
                    browser.wait_for(lambda: browser.status_line().startswith("Plotting"),
                                     what="the plot")
                    with self.subTest(screen=screen, page=way, state="plotting"):
                        self.assertEqual(browser.axe_violations(axe), [])
                    browser.type_keys("x")
                    browser.wait_for_end()
                    with self.subTest(screen=screen, page=way, state="ended"):
                        self.assertEqual(browser.axe_violations(axe), [])
                    self.open(way, speed="fast")
                    browser.wait_for_end()
                    with self.subTest(screen=screen, page=way, state="refused"):
                        self.assertEqual(browser.axe_violations(axe), [])
                    # Record on, and Save GIF offered.
                    self.open(way, replies="12.25,15", speed="max", key_after=50, record=1)
                    browser.wait_for_end()
                    with self.subTest(screen=screen, page=way, state="recorded"):
                        self.assertFalse(browser.script(
                            "return document.getElementById('save-gif').hidden"))
                        self.assertEqual(browser.axe_violations(axe), [])
        finally:
            browser.stop_emulating()

    def test_the_layout_fits_every_screen(self):
        # Each screen: its size, whether it is a phone's (touch), and whether the controls must be
        # beside the picture (a desktop) or follow it.
        screens = [
            ("phone", 390, 844, True, "below"),
            ("small phone", 320, 640, True, "below"),
            ("tablet", 768, 1024, True, "below"),
            ("desktop", 1280, 800, False, "beside"),
            ("laptop", 1024, 700, False, "beside"),
            ("wide and low", 1200, 500, False, "beside"),
        ]
        browser = self.browser
        # The longest status the page says: a refusal.
        refused = "?speed=fast&replies=12.25,15"
        try:
            for name, width, height, mobile, controls in screens:
                for query in ("?adapter=ega&speed=max&key_after=10&replies=6.333,33", refused):
                    with self.subTest(screen=name, link=query):
                        browser.emulate(width, height, mobile)
                        browser.open(self.urls["served"] + query)
                        browser.wait_for_end()
                        self.assert_layout(width, height, controls)
        finally:
            browser.stop_emulating()

    def assert_layout(self, width, height, controls):
        browser = self.browser
        left, top, right, bottom = browser.box("tube")
        tube_width, tube_height = right - left, bottom - top
        self.assertAlmostEqual(tube_width / tube_height, 4 / 3, delta=0.01)
        if browser.ended() == "0":
            self.assertEqual(browser.script(
                "const s = document.getElementById('screen'); return [s.width, s.height]"),
                [640, 350])  # the screen's own size
        self.assertIn(browser.script(
            "return getComputedStyle(document.getElementById('screen')).imageRendering"),
            ("pixelated", "crisp-edges"))
        # No empty box round the picture: the picture is the only black, and on a phone the
        # monitor is the picture.
        self.assertEqual(browser.script(
            "return getComputedStyle(document.getElementById('monitor')).backgroundColor"),
            "rgba(0, 0, 0, 0)")
        if controls == "below":
            m_left, m_top, m_right, m_bottom = browser.box("monitor")
            self.assertLess(abs(m_bottom - bottom) + abs(m_top - top), 1.5)
        # The status reads whole, within the screen.
        s_left, s_top, s_right, s_bottom = browser.box("status")
        self.assertLessEqual(s_right, width + 0.5)
        self.assertTrue(browser.script(
            "const s = document.getElementById('status');"
            "return s.scrollWidth <= s.clientWidth + 1 && getComputedStyle(s).textOverflow !== "
            "'ellipsis'"))
        self.assertLessEqual(s_bottom, top + 0.5, "the status overlaps the picture")
        reach = ["run-again", "record", "save", "link"]
        if controls == "below":
            # The picture as wide as the screen, the controls right under it.
            self.assertLess(abs(tube_width - width), 1.5)
            self.assertLess(browser.box("run-again")[1] - bottom, 24)
        else:
            # Picture and controls all in the first view, side by side, the picture as large as
            # the height or the room beside the controls allows.
            for control in reach + ["first-replies"]:
                c_left, c_top, c_right, c_bottom = browser.box(control)
                self.assertLessEqual(c_bottom, height, control)
                self.assertLessEqual(c_right, width + 0.5, control)
                self.assertGreaterEqual(c_left, right - 0.5, control)
            self.assertTrue(abs(bottom - height) < 1.5 or
                            abs(right - browser.box("run-again")[0]) < 40)
            self.assertLessEqual(bottom, height + 0.5)
            submit = browser.script("const r = document.querySelector('#settings "
                                    "button[type=submit]').getBoundingClientRect();"
                                    "return r.bottom")
            self.assertLessEqual(submit, height)

    def test_a_picture_shown_smaller_than_the_screen_keeps_every_lit_pixel(self):
        # Loops of single dots and one-pixel axes, on a phone showing one device pixel to a CSS
        # pixel: 390 pixels for 640.
        case = CASES[0]
        _, _, picture = self.native(case)
        browser = self.browser
        try:
            browser.emulate(390, 844, True)
            self.open("served", adapter=case.adapter, speed="max", key_after=case.key_after,
                      replies=",".join(case.replies))
            browser.wait_for_end()
            time.sleep(0.2)
            left, top, right, bottom = [round(side) for side in browser.box("tube")]
            shown = browser.screenshot().crop((left, top, right, bottom))
        finally:
            browser.stop_emulating()
        width, height = shown.size
        source = picture.load()
        seen = shown.load()
        lost = []
        for y in range(picture.height):
            for x in range(picture.width):
                if source[x, y] == (0, 0, 0):
                    continue
                around_x, around_y = x * width // picture.width, y * height // picture.height
                if not any(seen[min(max(around_x + dx, 0), width - 1),
                                min(max(around_y + dy, 0), height - 1)] != (0, 0, 0)
                           for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                    lost.append((x, y))
        self.assertEqual(lost, [])

@pytest.fixture(scope="module", autouse=True)
def page_and_native(option):
    """The folder and the native program under test, before the cases' class sets up."""
    global SITE, NATIVE
    SITE, NATIVE = os.path.abspath(option("--site")), os.path.abspath(option("--native"))
