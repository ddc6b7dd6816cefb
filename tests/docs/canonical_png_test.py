"""docs/canonical-png: the pictures kept in the repository are the same bytes for the same pixels.

    python3 -m pytest canonical_png_test.py --canonical-png CANONICAL_PNG --program PROGRAM

ImageMagick's convert makes the variants and reads the pixels back, so that the script's own
reader is not the judge of its own writer.
"""

import os
import subprocess
import tempfile

import pytest

# Other compression, other filters, another pixel format, a time stamp and text chunks.
VARIANTS = {
    "low_compression": ["-quality", "10"],
    "every_chunk": ["-quality", "95", "-define", "png:exclude-chunks=none"],
    "with_alpha_and_a_comment": ["-define", "png:color-type=6", "-set", "comment", "written now"],
    "true_colour": ["-define", "png:color-type=2", "-define", "png:bit-depth=8"],
}
# Pictures of every kind the script meets besides the program's own screenshots (16 and 4
# colours): two colours, more colours than a palette holds, and what a screen grab gives.
RECIPES = {
    "two_colours": ["-size", "37x11", "pattern:checkerboard"],
    "gradient": ["-size", "300x40", "gradient:red-blue", "-depth", "8"],
    "grey": ["-size", "20x20", "gradient:", "-colorspace", "Gray", "-depth", "8"],
}
PICTURES = ["vga", "cga", *RECIPES]


def pixels(path):
    return subprocess.run(["convert", path, "rgb:-"], check=True, capture_output=True).stdout


@pytest.fixture
def canonical(option):
    def write(source, target):
        subprocess.run([option("--canonical-png"), source, target], check=True)
        with open(target, "rb") as file:
            return file.read()
    return write


@pytest.fixture
def directory():
    with tempfile.TemporaryDirectory() as scratch:
        yield scratch


def screenshot(program, directory, adapter, replies=b"12.25\n15\n", batches=300):
    path = os.path.join(directory, f"{adapter}.png")
    environment = dict(os.environ, HYPOTROCHOID_DISPLAY="none", HYPOTROCHOID_ADAPTER=adapter,
                       HYPOTROCHOID_SPEED="max", HYPOTROCHOID_KEY_AFTER=str(batches),
                       HYPOTROCHOID_SCREENSHOT=path)
    subprocess.run([program], input=replies, env=environment, check=True,
                   stdout=subprocess.DEVNULL)
    return path


def picture(name, program, directory):
    if name in RECIPES:
        path = os.path.join(directory, name + ".png")
        subprocess.run(["convert", *RECIPES[name], path], check=True)
        return path
    return screenshot(program, directory, name)


@pytest.mark.parametrize("name", PICTURES)
def test_keeps_the_pixels(name, program, directory, canonical):
    source = picture(name, program, directory)
    target = os.path.join(directory, "canonical.png")
    canonical(source, target)
    assert pixels(target) == pixels(source)


@pytest.mark.parametrize("name", PICTURES)
@pytest.mark.parametrize("variant", VARIANTS)
def test_same_pixels_give_the_same_bytes_whoever_wrote_them(name, variant, program, directory,
                                                             canonical):
    source = picture(name, program, directory)
    expected = canonical(source, os.path.join(directory, "first.png"))
    written = os.path.join(directory, "variant.png")
    subprocess.run(["convert", source, *VARIANTS[variant], written], check=True)
    with open(written, "rb") as file:
        if name == "vga" and variant == "low_compression":
            assert file.read() != expected  # the variant differs
    assert canonical(written, os.path.join(directory, "again.png")) == expected


def test_leaves_a_file_with_the_same_pixels_alone_and_replaces_another(option, program,
                                                                         directory):
    vga = screenshot(program, directory, "vga")
    other = screenshot(program, directory, "cga")
    target = os.path.join(directory, "kept.png")
    # The same pixels, other bytes: stays as it is, time and bytes.
    subprocess.run(["convert", vga, "-quality", "10", target], check=True)
    with open(target, "rb") as file:
        before = file.read()
    os.utime(target, (1_000_000_000, 1_000_000_000))
    subprocess.run([option("--canonical-png"), vga, target], check=True)
    with open(target, "rb") as file:
        assert file.read() == before
    assert os.stat(target).st_mtime == 1_000_000_000
    # Other pixels: replaced, and no temporary file left beside it.
    subprocess.run([option("--canonical-png"), other, target], check=True)
    assert pixels(target) == pixels(other)
    assert sorted(os.listdir(directory)) == ["cga.png", "kept.png", "vga.png"]


@pytest.mark.parametrize("content, why", [
    (b"not a picture\n", "not a PNG file"),
    (b"GIF89a\x01\x00\x01\x00\x00\x00\x00;", "not a PNG file"),
    (b"\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", "canonical-png: "),
])
def test_refuses_what_is_not_a_picture(content, why, option, directory):
    source = os.path.join(directory, "text.png")
    with open(source, "wb") as file:
        file.write(content)
    out = os.path.join(directory, "out.png")
    result = subprocess.run([option("--canonical-png"), source, out], capture_output=True,
                            text=True)
    assert result.returncode == 1
    assert why in result.stderr
    assert not os.path.exists(out)


def test_refuses_a_picture_that_is_not_opaque(option, directory):
    source = os.path.join(directory, "clear.png")
    subprocess.run(["convert", "-size", "4x4", "xc:rgba(255,0,0,0.5)", "PNG32:" + source],
                   check=True)
    result = subprocess.run([option("--canonical-png"), source,
                             os.path.join(directory, "out.png")], capture_output=True, text=True)
    assert result.returncode == 1
    assert "not opaque" in result.stderr
