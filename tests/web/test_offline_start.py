"""The service worker in a real headless Chromium, on a stand-in site with its file names (a page whose
script names the build it belongs to): once the page has been opened, it starts again with the server
gone, and a new build's page, once online, replaces the old build's files and cache whole. Skipped
where there is no Chromium. Chromium is driven through its DevTools protocol over a WebSocket, written
here with the standard library."""

import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
WEB = ROOT / "web"
SERVE = ROOT / "tools" / "web" / "serve.py"
CHROMIUM = shutil.which("chromium") or shutil.which("chromium-browser")
TIMEOUT = 20.0

PAGE = """<!doctype html><meta charset="utf-8"><link rel="manifest" href="manifest.webmanifest">
<title>loading</title><script src="flopfight.js"></script>
<script>navigator.serviceWorker.register("sw.js?v=%(build)s");</script>"""
SCRIPT = 'document.title = "build %(build)s";\n'


def write_site(folder, build):
    """A stand-in for a built page: the real worker, manifest and icons, the game's files as small fakes."""
    folder.mkdir(parents=True, exist_ok=True)
    for name in ("sw.js", "manifest.webmanifest"):
        shutil.copy(WEB / name, folder / name)
    shutil.copytree(WEB / "icons", folder / "icons", dirs_exist_ok=True)
    (folder / "index.html").write_text(PAGE % {"build": build})
    (folder / "flopfight.js").write_text(SCRIPT % {"build": build})
    (folder / "flopfight.wasm").write_bytes(b"\x00asm\x01\x00\x00\x00" + build.encode())
    (folder / "flopfight.data").write_bytes(build.encode() * 100)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class DevTools:
    """One page's DevTools connection: a WebSocket client just large enough for the protocol's messages."""

    def __init__(self, url):
        host, _, rest = url[len("ws://"):].partition("/")
        address, _, port = host.partition(":")
        self.sock = socket.create_connection((address, int(port)), timeout=TIMEOUT)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET /{rest} HTTP/1.1\r\nHost: {host}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        reply = b""
        while b"\r\n\r\n" not in reply:
            reply += self.sock.recv(4096)
        if b" 101 " not in reply.split(b"\r\n", 1)[0]:
            raise AssertionError(f"no WebSocket: {reply[:80]!r}")
        self.pending = reply.split(b"\r\n\r\n", 1)[1]
        self.next_id = 0

    def _read(self, n):
        while len(self.pending) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise AssertionError("DevTools closed the connection")
            self.pending += chunk
        data, self.pending = self.pending[:n], self.pending[n:]
        return data

    def _frame(self):
        head = self._read(2)
        length = head[1] & 0x7F
        if length == 126:
            length = struct.unpack(">H", self._read(2))[0]
        elif length == 127:
            length = struct.unpack(">Q", self._read(8))[0]
        return head[0] & 0x0F, self._read(length)

    def call(self, method, **params):
        self.next_id += 1
        payload = json.dumps({"id": self.next_id, "method": method, "params": params}).encode()
        mask = os.urandom(4)
        header = bytes([0x81]) + (bytes([0x80 | len(payload)]) if len(payload) < 126 else
                                  bytes([0x80 | 126]) + struct.pack(">H", len(payload)))
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))
        message = b""
        while True:
            opcode, data = self._frame()
            message += data
            if opcode == 0x0 or opcode == 0x1:
                try:
                    reply = json.loads(message)
                except ValueError:
                    continue  # a message in several frames
                message = b""
                if reply.get("id") == self.next_id:
                    if "error" in reply:
                        raise AssertionError(f"{method}: {reply['error']}")
                    return reply["result"]

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            raise AssertionError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, expected):
        deadline = time.monotonic() + TIMEOUT
        value = None
        while time.monotonic() < deadline:
            try:
                value = self.evaluate(expression)
            except AssertionError:
                value = None  # the page is between loads
            if value == expected:
                return
            time.sleep(0.1)
        raise AssertionError(f"{expression} is {value!r}, expected {expected!r}")

    def close(self):
        self.sock.close()


@unittest.skipUnless(CHROMIUM, "no Chromium here")
class OfflineStart(unittest.TestCase):
    def setUp(self):
        # The browser's helpers may still be writing into its profile as it goes.
        self.tmp = tempfile.TemporaryDirectory(ignore_cleanup_errors=True)
        self.base = Path(self.tmp.name)
        self.port = free_port()
        self.server = None
        debug_port = free_port()
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", f"--user-data-dir={self.base / 'profile'}",
                 f"--remote-debugging-port={debug_port}", "about:blank"]
        if os.geteuid() == 0:
            flags.insert(0, "--no-sandbox")
        self.browser = subprocess.Popen([CHROMIUM, *flags], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + TIMEOUT
        while True:
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:{debug_port}/json/list", timeout=2) as r:
                    pages = [t for t in json.load(r) if t["type"] == "page"]
                if pages:
                    break
            except OSError:
                pass
            if time.monotonic() > deadline:
                raise AssertionError("Chromium's DevTools did not come up")
            time.sleep(0.2)
        with urllib.request.urlopen(f"http://127.0.0.1:{debug_port}/json/version", timeout=2) as r:
            self.browser_devtools = json.load(r)["webSocketDebuggerUrl"]
        self.tab = DevTools(pages[0]["webSocketDebuggerUrl"])
        self.tab.call("Page.enable")

    def tearDown(self):
        self.tab.close()
        self.stop_server()
        try:
            # Closed from inside, the browser ends its helpers too.
            browser = DevTools(self.browser_devtools)
            browser.call("Browser.close")
            browser.close()
        except (OSError, AssertionError):
            self.browser.terminate()
        try:
            self.browser.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.browser.kill()
            self.browser.wait(timeout=10)
        self.tmp.cleanup()

    def start_server(self, site):
        self.server = subprocess.Popen([sys.executable, str(SERVE), str(site), "--port", str(self.port)],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.assertTrue(self.server.stdout.readline().startswith("serving "))

    def stop_server(self):
        if self.server:
            self.server.terminate()
            self.server.wait(timeout=10)
            self.server.stdout.close()
            self.server = None

    def open_page(self):
        self.tab.call("Page.navigate", url=f"http://127.0.0.1:{self.port}/")

    def caches(self):
        return sorted(self.tab.evaluate("caches.keys()"))

    def test_the_game_starts_offline_and_a_new_build_replaces_the_old_one(self):
        write_site(self.base / "v1", "1")
        self.start_server(self.base / "v1")
        self.open_page()
        self.tab.wait_for("document.title", "build 1")
        self.tab.wait_for("navigator.serviceWorker.ready.then(r => !!r.active)", True)
        self.assertEqual(self.caches(), ["flopfight-1"])

        self.stop_server()
        self.open_page()
        self.tab.wait_for("document.title", "build 1")
        wasm = self.tab.evaluate("fetch('flopfight.wasm').then(r => r.arrayBuffer()).then(b => b.byteLength)")
        self.assertEqual(wasm, 9, "the game's files come from the cache with the server gone")

        write_site(self.base / "v2", "2")
        self.start_server(self.base / "v2")
        self.open_page()
        self.tab.wait_for("caches.keys().then(k => k.join())", "flopfight-2")
        self.open_page()
        self.tab.wait_for("document.title", "build 2")


if __name__ == "__main__":
    unittest.main()
