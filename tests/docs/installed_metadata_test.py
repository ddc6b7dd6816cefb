"""What software centres read of an installed tree: the AppStream metadata beside the desktop
entry and icon it names, valid to the letter, and screenshots that the project really has.

    installed_metadata_test.py CMAKE BUILD_DIR APPSTREAMCLI SOURCE_DIR SCREENSHOTS_URL
"""

import glob
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

CMAKE, BUILD, APPSTREAMCLI, SOURCE, SCREENSHOTS_URL = sys.argv[1:6]


class InstalledMetadata(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.root = cls.scratch.name
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", "/usr"], check=True,
                       env=dict(os.environ, DESTDIR=cls.root), stdout=subprocess.DEVNULL)
        found = glob.glob(os.path.join(cls.root, "usr/share/metainfo/*.metainfo.xml"))
        cls.metainfo = found[0] if len(found) == 1 else None

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_one_metainfo_file_named_after_its_id(self):
        self.assertIsNotNone(self.metainfo, "no single share/metainfo/*.metainfo.xml installed")
        component = ElementTree.parse(self.metainfo).getroot()
        self.assertEqual(os.path.basename(self.metainfo),
                         component.findtext("id") + ".metainfo.xml")

    def test_the_tree_passes_the_validator_without_a_remark(self):
        # validate-tree also checks that the launchable desktop entry is installed with it.
        result = subprocess.run(
            [APPSTREAMCLI, "validate-tree", "--no-net", "--pedantic", "--explain", self.root],
            capture_output=True, text=True)
        report = result.stdout + result.stderr
        self.assertEqual(result.returncode, 0, report)
        remarks = [line for line in report.splitlines() if line[:3] in ("E: ", "W: ", "I: ", "P: ")]
        self.assertEqual(remarks, [], report)

    def test_launchable_and_icon_are_the_installed_ones(self):
        component = ElementTree.parse(self.metainfo).getroot()
        entry = component.findtext("launchable[@type='desktop-id']")
        self.assertTrue(os.path.isfile(os.path.join(self.root, "usr/share/applications", entry)))
        icon = component.findtext("icon[@type='stock']")
        self.assertTrue(glob.glob(os.path.join(self.root, "usr/share/icons/hicolor/*/apps",
                                               icon + ".png")))

    def test_every_screenshot_is_a_picture_in_the_repository(self):
        images = [image.text.strip() for image in
                  ElementTree.parse(self.metainfo).getroot().iter("image")]
        self.assertTrue(images)
        for url in images:
            with self.subTest(url=url):
                self.assertTrue(url.startswith(SCREENSHOTS_URL), url)
                path = os.path.join(SOURCE, "docs", url[len(SCREENSHOTS_URL):])
                self.assertTrue(os.path.isfile(path), f"{url}: no {path}")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
