"""docs/canonical-png: the pictures kept in the repository are the same bytes for the same pixels.

    canonical_png_test.py CANONICAL_PNG PROGRAM

ImageMagick's convert makes the variants and reads the pixels back, so that the script's own
reader is not the judge of its own writer.
"""

import os
import subprocess
import sys
import tempfile
import unittest

CANONICAL_PNG, PROGRAM = sys.argv[1:3]


def pixels(path):
    return subprocess.run(["convert", path, "rgb:-"], check=True, capture_output=True).stdout


def canonical(source, target):
    subprocess.run([CANONICAL_PNG, source, target], check=True)
    with open(target, "rb") as file:
        return file.read()


def screenshot(directory, adapter, replies, batches):
    path = os.path.join(directory, f"{adapter}.png")
    environment = dict(os.environ, HYPOTROCHOID_DISPLAY="none", HYPOTROCHOID_ADAPTER=adapter,
                       HYPOTROCHOID_SPEED="max", HYPOTROCHOID_KEY_AFTER=str(batches),
                       HYPOTROCHOID_SCREENSHOT=path)
    subprocess.run([PROGRAM], input=replies, env=environment, check=True,
                   stdout=subprocess.DEVNULL)
    return path


class CanonicalPng(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.dir = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def pictures(self):
        """Pictures of every kind the script meets: the program's own screenshots (16 and 4
        colours), two colours, more colours than a palette holds, and what a screen grab gives."""
        made = {
            "vga": screenshot(self.dir, "vga", b"12.25\n15\n", 300),
            "cga": screenshot(self.dir, "cga", b"12.25\n15\n", 300),
        }
        recipes = {
            "two colours": ["-size", "37x11", "pattern:checkerboard"],
            "gradient": ["-size", "300x40", "gradient:red-blue", "-depth", "8"],
            "grey": ["-size", "20x20", "gradient:", "-colorspace", "Gray", "-depth", "8"],
        }
        for name, recipe in recipes.items():
            path = self.path(name + ".png")
            subprocess.run(["convert", *recipe, path], check=True)
            made[name] = path
        return made

    def test_keeps_the_pixels(self):
        for name, source in self.pictures().items():
            with self.subTest(picture=name):
                canonical(source, self.path(name + ".canonical.png"))
                self.assertEqual(pixels(self.path(name + ".canonical.png")), pixels(source))

    def test_same_pixels_give_the_same_bytes_whoever_wrote_them(self):
        # Other compression, other filters, another pixel format, a time stamp and text chunks.
        variants = [
            ["-quality", "10"],
            ["-quality", "95", "-define", "png:exclude-chunks=none"],
            ["-define", "png:color-type=6", "-set", "comment", "written now"],
            ["-define", "png:color-type=2", "-define", "png:bit-depth=8"],
        ]
        for name, source in self.pictures().items():
            with self.subTest(picture=name):
                expected = canonical(source, self.path(name + ".first.png"))
                for number, options in enumerate(variants):
                    variant = self.path(f"{name}.variant{number}.png")
                    subprocess.run(["convert", source, *options, variant], check=True)
                    with open(variant, "rb") as file:
                        if name == "vga" and number == 0:
                            self.assertNotEqual(file.read(), expected)  # the variant differs
                    self.assertEqual(canonical(variant, self.path(f"{name}.{number}.png")),
                                     expected, f"variant {options}")

    def test_leaves_a_file_with_the_same_pixels_alone_and_replaces_another(self):
        vga = screenshot(self.dir, "vga", b"12.25\n15\n", 300)
        other = screenshot(self.dir, "cga", b"12.25\n15\n", 300)
        target = self.path("kept.png")
        # The same pixels, other bytes: stays as it is, time and bytes.
        subprocess.run(["convert", vga, "-quality", "10", target], check=True)
        with open(target, "rb") as file:
            before = file.read()
        os.utime(target, (1_000_000_000, 1_000_000_000))
        subprocess.run([CANONICAL_PNG, vga, target], check=True)
        with open(target, "rb") as file:
            self.assertEqual(file.read(), before)
        self.assertEqual(os.stat(target).st_mtime, 1_000_000_000)
        # Other pixels: replaced, and no temporary file left beside it.
        subprocess.run([CANONICAL_PNG, other, target], check=True)
        self.assertEqual(pixels(target), pixels(other))
        self.assertEqual(sorted(os.listdir(self.dir)), ["cga.png", "kept.png", "vga.png"])

    def test_refuses_what_is_not_a_picture(self):
        source = self.path("text.png")
        with open(source, "w") as file:
            file.write("not a picture\n")
        result = subprocess.run([CANONICAL_PNG, source, self.path("out.png")],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 1)
        self.assertIn("not a PNG file", result.stderr)
        self.assertFalse(os.path.exists(self.path("out.png")))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
