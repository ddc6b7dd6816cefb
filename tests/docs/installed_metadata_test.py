"""What software centres read of an installed tree: the AppStream metadata beside the desktop
entry and icon it names, valid to the letter, and screenshots that the project really has.

    python3 -m pytest installed_metadata_test.py --cmake CMAKE --build-dir BUILD_DIR
        --appstreamcli APPSTREAMCLI --source-dir SOURCE_DIR --screenshots-url SCREENSHOTS_URL
"""

import glob
import os
import subprocess
import tempfile
import xml.etree.ElementTree as ElementTree

import pytest


@pytest.fixture(scope="module")
def root(option):
    """The build installed into a scratch folder."""
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([option("--cmake"), "--install", option("--build-dir"), "--prefix", "/usr"],
                       check=True, env=dict(os.environ, DESTDIR=folder), stdout=subprocess.DEVNULL)
        yield folder


@pytest.fixture(scope="module")
def metainfo(root):
    found = glob.glob(os.path.join(root, "usr/share/metainfo/*.metainfo.xml"))
    assert len(found) == 1, "no single share/metainfo/*.metainfo.xml installed"
    return found[0]


def test_one_metainfo_file_named_after_its_id(metainfo):
    component = ElementTree.parse(metainfo).getroot()
    assert os.path.basename(metainfo) == component.findtext("id") + ".metainfo.xml"


def test_the_tree_passes_the_validator_without_a_remark(option, root):
    # validate-tree also checks that the launchable desktop entry is installed with it.
    result = subprocess.run(
        [option("--appstreamcli"), "validate-tree", "--no-net", "--pedantic", "--explain", root],
        capture_output=True, text=True)
    report = result.stdout + result.stderr
    assert result.returncode == 0, report
    remarks = [line for line in report.splitlines() if line[:3] in ("E: ", "W: ", "I: ", "P: ")]
    assert remarks == [], report


def test_launchable_and_icon_are_the_installed_ones(root, metainfo):
    component = ElementTree.parse(metainfo).getroot()
    entry = component.findtext("launchable[@type='desktop-id']")
    assert os.path.isfile(os.path.join(root, "usr/share/applications", entry))
    icon = component.findtext("icon[@type='stock']")
    assert glob.glob(os.path.join(root, "usr/share/icons/hicolor/*/apps", icon + ".png"))


def test_every_screenshot_is_a_picture_in_the_repository(option, metainfo):
    images = [image.text.strip() for image in ElementTree.parse(metainfo).getroot().iter("image")]
    assert images
    published = option("--screenshots-url")
    for url in images:
        assert url.startswith(published), url
        path = os.path.join(option("--source-dir"), "docs", url[len(published):])
        assert os.path.isfile(path), f"{url}: no {path}"
