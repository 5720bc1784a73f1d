#!/usr/bin/env python3
"""Checks the compiled help file: every topic the program's sources open, every page of the contents,
every local link and picture, and the two window types (with and without a navigation pane)."""
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest

CHM = sys.argv.pop(1)
SOURCE_ROOT = sys.argv.pop(1)
VERSION = sys.argv.pop(1)
HOMEPAGE = sys.argv.pop(1)

# htmlhelp.h: HHWIN_PROP_TRI_PANE, the navigation pane beside the topic.
HHWIN_PROP_TRI_PANE = 1 << 5


def chm_files():
    out = subprocess.run(["chmls", "list", CHM], check=True, capture_output=True, text=True).stdout
    names = set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[3].startswith("/"):
            names.add(parts[3].lower())
    return names


def extract(name, tmp):
    target = os.path.join(tmp, "x" + str(abs(hash(name))))
    subprocess.run(["chmls", "extract", CHM, name, target], check=True, capture_output=True)
    with open(target, "rb") as f:
        return f.read()


def topics_in_sources():
    topics = set()
    for folder in ("app", "engine", "notes", "folder", "common"):
        for root, _, files in os.walk(os.path.join(SOURCE_ROOT, folder)):
            for name in files:
                if name.endswith((".cpp", ".h", ".rc")):
                    with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                        topics.update(re.findall(r'"(/HTML/[^"]+?\.htm)"', f.read()))
    return topics


class HelpFileTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.files = chm_files()

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_every_topic_the_program_opens_is_in_the_file(self):
        topics = topics_in_sources()
        # The first-start page at least: a source scan that finds nothing would prove nothing.
        self.assertIn("/HTML/EnhPaste/thefirst.htm", topics)
        for topic in sorted(topics):
            self.assertIn(topic.lower(), self.files, topic)
        for topic in ("/HTML/EnhPaste/CtrlV.htm", "/HTML/Folders/index.htm", "/HTML/about.htm"):
            self.assertIn(topic.lower(), self.files, topic)

    def test_every_page_of_the_contents_is_in_the_file(self):
        hhc = extract("/Quillory.hhc", self.tmp.name).decode("cp1252")
        pages = re.findall(r'name="Local" value="([^"]+)"', hhc, re.I)
        self.assertGreaterEqual(len(pages), 10)
        for page in pages:
            self.assertIn("/" + page.lower(), self.files, page)

    def test_local_links_and_pictures_resolve_inside_the_file(self):
        pages = [n for n in self.files if n.endswith(".htm")]
        self.assertTrue(pages)
        for page in pages:
            html = extract(page, self.tmp.name).decode("cp1252")
            folder = os.path.dirname(page)
            for ref in re.findall(r'(?:href|src)="([^"]+)"', html, re.I):
                if re.match(r"^[a-z]+:", ref, re.I) or ref.startswith("#"):
                    continue
                target = os.path.normpath(os.path.join(folder, ref.split("#")[0])).replace("\\", "/")
                self.assertIn(target.lower(), self.files, f"{page} -> {ref}")

    def test_about_names_the_version_and_home_page(self):
        html = extract("/HTML/about.htm", self.tmp.name).decode("cp1252")
        self.assertIn("version " + VERSION + "<", html)
        self.assertIn('href="' + HOMEPAGE + '"', html)

    def test_window_full_has_a_navigation_pane_and_nopane_has_none(self):
        windows = extract("/#WINDOWS", self.tmp.name)
        strings = extract("/#STRINGS", self.tmp.name)
        count, size = struct.unpack_from("<II", windows, 0)
        self.assertEqual(len(windows), 8 + count * size)
        found = {}
        for i in range(count):
            entry = 8 + i * size
            name_at, = struct.unpack_from("<I", windows, entry + 0x08)
            props, = struct.unpack_from("<I", windows, entry + 0x10)
            name = strings[name_at:strings.index(b"\0", name_at)].decode("ascii")
            found[name] = props
        self.assertEqual(set(found), {"full", "nopane"})
        self.assertTrue(found["full"] & HHWIN_PROP_TRI_PANE)
        self.assertFalse(found["nopane"] & HHWIN_PROP_TRI_PANE)


if __name__ == "__main__":
    unittest.main(verbosity=2)
