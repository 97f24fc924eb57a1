"""The loopback web server of tools/web/serve.py, run as its own process on a small site: it says where it
listens, sends each kind of file with its content type, compresses what is worth it for clients that
accept gzip, answers a repeat with 304, marks service workers, and serves nothing from outside the site
(no climbing paths, however spelt, and no links that lead out)."""

import gzip
import http.client
import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SERVE = ROOT / "tools" / "web" / "serve.py"


class Served(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        base = Path(cls.tmp.name)
        site = base / "site"
        (site / "icons").mkdir(parents=True)
        cls.files = {
            "index.html": b"<!doctype html><title>game</title>" + b" " * 400,
            "flopfight.js": b"var Module = {};\n" * 100,
            "flopfight.wasm": b"\x00asm\x01\x00\x00\x00" + bytes(range(256)) * 8,
            "flopfight.data": b"\x00" * 3000,
            "manifest.webmanifest": b'{"name": "Flopfight"' + b" " * 300 + b"}",
            "sw.js": b"self.addEventListener('fetch', () => {});\n" * 10,
            "icons/icon-192.png": b"\x89PNG\r\n\x1a\n" + b"\x01" * 600,
            "small.txt": b"tiny",
        }
        for name, data in cls.files.items():
            (site / name).write_bytes(data)
        (base / "secret.txt").write_bytes(b"not for the web")
        os.symlink(base / "secret.txt", site / "leak.txt")
        os.symlink(base, site / "up")
        cls.server = subprocess.Popen([sys.executable, str(SERVE), str(site), "--port", "0"], stdout=subprocess.PIPE,
                                      stderr=subprocess.DEVNULL, text=True)
        line = cls.server.stdout.readline().strip()
        prefix = "serving http://127.0.0.1:"
        if not line.startswith(prefix):
            cls.server.kill()
            raise AssertionError(f"the server said {line!r}")
        cls.port = int(line[len(prefix):].rstrip("/"))

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(timeout=10)
        cls.server.stdout.close()
        cls.tmp.cleanup()

    def get(self, path, headers=None, method="GET"):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.putrequest(method, path, skip_accept_encoding=True)
        for name, value in (headers or {}).items():
            connection.putheader(name, value)
        connection.endheaders()
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def test_each_file_goes_out_with_its_content_type_and_compressed_when_accepted(self):
        types = {
            "index.html": "text/html",
            "flopfight.js": "text/javascript",
            "flopfight.wasm": "application/wasm",
            "flopfight.data": "application/octet-stream",
            "manifest.webmanifest": "application/manifest+json",
            "sw.js": "text/javascript",
            "icons/icon-192.png": "image/png",
        }
        for name, content_type in types.items():
            for gzip_ok in (True, False):
                with self.subTest(name=name, gzip=gzip_ok):
                    response, body = self.get("/" + name, {"Accept-Encoding": "gzip, deflate" if gzip_ok else "identity"})
                    self.assertEqual(response.status, 200)
                    self.assertEqual(response.getheader("Content-Type").split(";")[0], content_type)
                    self.assertEqual(response.getheader("Cache-Control"), "no-cache")
                    self.assertEqual(int(response.getheader("Content-Length")), len(body))
                    compressed = gzip_ok and not name.endswith(".png")
                    self.assertEqual(response.getheader("Content-Encoding"), "gzip" if compressed else None)
                    self.assertEqual(gzip.decompress(body) if compressed else body, self.files[name])
                    if compressed:
                        self.assertLess(len(body), len(self.files[name]))

    def test_a_refused_gzip_and_a_small_file_go_out_as_they_are(self):
        for path, accept in (("/index.html", "gzip;q=0, identity"), ("/small.txt", "gzip")):
            with self.subTest(path=path):
                response, body = self.get(path, {"Accept-Encoding": accept})
                self.assertIsNone(response.getheader("Content-Encoding"))
                self.assertEqual(body, self.files[path[1:]])

    def test_the_folder_serves_its_page_and_head_sends_no_body(self):
        response, body = self.get("/")
        self.assertEqual((response.status, body), (200, self.files["index.html"]))
        response, body = self.get("/flopfight.wasm?v=3", method="HEAD")
        self.assertEqual(response.status, 200)
        self.assertEqual(body, b"")
        self.assertEqual(int(response.getheader("Content-Length")), len(self.files["flopfight.wasm"]))

    def test_a_repeat_with_the_tag_it_was_given_is_answered_not_modified(self):
        first, _ = self.get("/flopfight.js", {"Accept-Encoding": "gzip"})
        tag = first.getheader("ETag")
        again, body = self.get("/flopfight.js", {"Accept-Encoding": "gzip", "If-None-Match": tag})
        self.assertEqual((again.status, body), (304, b""))
        other, _ = self.get("/flopfight.js", {"If-None-Match": tag})
        self.assertEqual(other.status, 200, "the plain form is another representation")

    def test_a_service_worker_may_look_after_the_whole_site(self):
        response, _ = self.get("/sw.js")
        self.assertEqual(response.getheader("Service-Worker-Allowed"), "/")
        response, _ = self.get("/flopfight.js")
        self.assertIsNone(response.getheader("Service-Worker-Allowed"))

    def test_nothing_outside_the_site_is_served(self):
        for path in ("/../secret.txt", "/%2e%2e/secret.txt", "/icons/../../secret.txt", "/icons/%2E%2E/%2e%2e/secret.txt",
                     "/..%2fsecret.txt", "/leak.txt", "/up/secret.txt", "/missing.js", "/icons", "/%00index.html",
                     "/..\\secret.txt"):
            with self.subTest(path=path):
                response, body = self.get(path)
                self.assertEqual(response.status, 404)
                self.assertNotIn(b"not for the web", body)

    def test_only_reads_are_answered(self):
        for method in ("POST", "PUT", "DELETE"):
            with self.subTest(method=method):
                response, _ = self.get("/index.html", method=method)
                self.assertEqual(response.status, 405)
                self.assertEqual(response.getheader("Allow"), "GET, HEAD")


class Options(unittest.TestCase):
    def test_bad_options_are_refused_with_a_message(self):
        with tempfile.TemporaryDirectory() as site:
            for args in (["/no/such/folder"], [site, "--port", "70000"], [site, "--port", "x"]):
                with self.subTest(args=args):
                    run = subprocess.run([sys.executable, str(SERVE), *args], capture_output=True, text=True, timeout=30)
                    self.assertEqual(run.returncode, 2)
                    self.assertIn("serve.py", run.stderr)


if __name__ == "__main__":
    unittest.main()
