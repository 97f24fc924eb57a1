"""The page's static files in web/: the manifest installs the game to a home screen (name, icons of the
sizes it names, fullscreen in landscape, the menu's colour), the icons are what tools/make_web_icons.py
draws, and the service worker keeps every file the game needs in a cache named after the build."""

import json
import re
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
WEB = ROOT / "web"
MENU_BACKGROUND = "#141826"


def png_size(path):
    data = path.read_bytes()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError(f"{path} is no PNG")
    return struct.unpack(">II", data[16:24])


class Manifest(unittest.TestCase):
    def setUp(self):
        self.manifest = json.loads((WEB / "manifest.webmanifest").read_text())

    def test_it_names_the_game_and_starts_it_fullscreen_in_landscape(self):
        m = self.manifest
        self.assertEqual(m["name"], "Flopfight")
        self.assertTrue(m["short_name"])
        self.assertIn(m["display"], ("fullscreen", "standalone"))
        self.assertTrue(m["orientation"].startswith("landscape"))
        self.assertEqual(m["theme_color"], MENU_BACKGROUND)
        self.assertEqual(m["background_color"], MENU_BACKGROUND)
        self.assertEqual(m["start_url"], "./")

    def test_its_icons_are_pngs_of_the_sizes_it_names_with_192_and_512(self):
        sizes = set()
        for icon in self.manifest["icons"]:
            with self.subTest(icon=icon["src"], purpose=icon.get("purpose")):
                self.assertEqual(icon["type"], "image/png")
                w, h = png_size(WEB / icon["src"])
                self.assertEqual(f"{w}x{h}", icon["sizes"])
                sizes.add(w)
        self.assertLessEqual({192, 512}, sizes)


class Icons(unittest.TestCase):
    def test_the_committed_icons_are_what_the_tool_draws(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, str(ROOT / "tools" / "make_web_icons.py"), out], check=True,
                           capture_output=True, timeout=120)
            drawn = sorted(p.name for p in Path(out).iterdir())
            self.assertEqual(drawn, sorted(p.name for p in (WEB / "icons").glob("*.png")))
            for name in drawn:
                with self.subTest(icon=name):
                    self.assertEqual((Path(out) / name).read_bytes(), (WEB / "icons" / name).read_bytes())


class ServiceWorker(unittest.TestCase):
    def setUp(self):
        self.source = (WEB / "sw.js").read_text()

    def kept_files(self):
        block = re.search(r"const FILES = \[(.*?)\];", self.source, re.S).group(1)
        names = set(re.findall(r'"([^"]+)"', block))
        if re.search(r"\bPAGE\b", block):
            names.add(re.search(r'const PAGE = "([^"]+)"', self.source).group(1))
        return names

    def test_it_keeps_the_page_the_game_the_manifest_and_the_icons(self):
        manifest = json.loads((WEB / "manifest.webmanifest").read_text())
        needed = {"index.html", "flopfight.js", "flopfight.wasm", "flopfight.data", "manifest.webmanifest"}
        needed |= {icon["src"] for icon in manifest["icons"]}
        self.assertLessEqual(needed, self.kept_files())

    def test_each_build_keeps_its_files_in_a_cache_of_its_own_and_drops_the_others(self):
        self.assertRegex(self.source, r'searchParams\.get\("v"\)')
        self.assertRegex(self.source, r"const CACHE = CACHE_PREFIX \+ VERSION;")
        self.assertIn("caches.delete", self.source)


if __name__ == "__main__":
    unittest.main()
