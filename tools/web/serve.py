#!/usr/bin/env python3
"""Serves a built web page from a folder on this machine's loopback, as a static web host would:

    tools/web/serve.py SITE_DIR [--port N] [--host 127.0.0.1]

It prints "serving http://HOST:PORT/" once it listens (--port 0 takes a free port and prints it) and runs
until interrupted. Files go out gzip-compressed when the client accepts it (not those already compressed:
pictures), with the content types a browser insists on (application/wasm for WebAssembly, which it
compiles as it streams in), Cache-Control: no-cache with an ETag (the browser keeps its copy and asks
whether it is still the latest), and Service-Worker-Allowed on service workers. Only files inside
SITE_DIR are served: a path that climbs out of it, or a link that leads out, is not found. Standard
library only.
"""

import argparse
import email.utils
import gzip
import hashlib
import http.server
import os
import posixpath
import socketserver
import sys
import threading
import urllib.parse

# Content types by extension: the ones browsers check strictly, and the rest of what a built page holds.
CONTENT_TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".css": "text/css; charset=utf-8",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".ico": "image/x-icon",
    ".txt": "text/plain; charset=utf-8",
}
DEFAULT_TYPE = "application/octet-stream"
# Already compressed: gzip would only cost time.
STORED_AS_IS = {".png", ".ico", ".jpg", ".jpeg", ".gz", ".br", ".zip", ".woff2"}
# Files smaller than this go out as they are: compressing them saves less than the header costs.
MIN_COMPRESSED_SIZE = 256
# Compressed copies kept in memory, by file and version; a page's files are a few megabytes.
MAX_KEPT_COPIES = 64
INDEX = "index.html"


class Site:
    """The folder served and what is known about its files."""

    def __init__(self, root):
        self.root = os.path.realpath(root)
        self._copies = {}
        self._lock = threading.Lock()

    def resolve(self, url_path):
        """The real path of the file a request's path names, or None: outside the folder, through a link
        that leads out, or not a file."""
        path = urllib.parse.unquote(urllib.parse.urlsplit(url_path).path)
        if "\x00" in path or "\\" in path:
            return None
        raw = path.split("/")
        if ".." in raw:
            return None  # climbing, however it was spelt (%2e%2e comes here as ..)
        parts = [p for p in posixpath.normpath("/" + path).split("/") if p]
        candidate = os.path.realpath(os.path.join(self.root, *parts))
        if os.path.isdir(candidate):
            candidate = os.path.realpath(os.path.join(candidate, INDEX))
        if os.path.commonpath([self.root, candidate]) != self.root or not os.path.isfile(candidate):
            return None
        return candidate

    def compressed(self, path, stat):
        """The gzip form of a file, made once per version of it."""
        key = (path, stat.st_mtime_ns, stat.st_size)
        with self._lock:
            kept = self._copies.get(key)
        if kept is not None:
            return kept
        with open(path, "rb") as f:
            # mtime 0: the same file always compresses to the same bytes.
            data = gzip.compress(f.read(), compresslevel=6, mtime=0)
        with self._lock:
            if len(self._copies) >= MAX_KEPT_COPIES:
                self._copies.clear()
            self._copies[key] = data
        return data


def accepts_gzip(header):
    """Whether an Accept-Encoding header allows gzip (a q of 0 refuses it)."""
    for item in (header or "").split(","):
        name, _, params = item.strip().partition(";")
        if name.strip().lower() not in ("gzip", "*"):
            continue
        q = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key.strip() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        return q > 0.0
    return False


class Handler(http.server.BaseHTTPRequestHandler):
    site = None  # set on the subclass made per server
    server_version = "flopfight-serve"
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        self.answer(with_body=True)

    def do_HEAD(self):
        self.answer(with_body=False)

    def refuse(self, code, message):
        body = (message + "\n").encode()
        self.send_response(code)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        if code == 405:
            self.send_header("Allow", "GET, HEAD")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def do_POST(self):
        self.refuse(405, "only GET and HEAD")

    do_PUT = do_DELETE = do_PATCH = do_OPTIONS = do_POST

    def answer(self, with_body):
        path = self.site.resolve(self.path)
        if path is None:
            self.refuse(404, "not found")
            return
        stat = os.stat(path)
        extension = os.path.splitext(path)[1].lower()
        tag = '"' + hashlib.sha1(f"{stat.st_mtime_ns}:{stat.st_size}".encode()).hexdigest()[:16] + '"'
        compress = (extension not in STORED_AS_IS and stat.st_size >= MIN_COMPRESSED_SIZE and
                    accepts_gzip(self.headers.get("Accept-Encoding")))
        etag = tag[:-1] + '-gz"' if compress else tag
        headers = {
            "Content-Type": CONTENT_TYPES.get(extension, DEFAULT_TYPE),
            "Cache-Control": "no-cache",
            "ETag": etag,
            "Last-Modified": email.utils.formatdate(stat.st_mtime, usegmt=True),
            "Vary": "Accept-Encoding",
            "X-Content-Type-Options": "nosniff",
        }
        if os.path.basename(path) == "sw.js":
            # The worker may look after the whole site, wherever in it it lies.
            headers["Service-Worker-Allowed"] = "/"
        if etag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]:
            self.send_response(304)
            for name in ("Cache-Control", "ETag", "Vary"):
                self.send_header(name, headers[name])
            self.end_headers()
            return
        if compress:
            body = self.site.compressed(path, stat)
            headers["Content-Encoding"] = "gzip"
        else:
            with open(path, "rb") as f:
                body = f.read()
        self.send_response(200)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if with_body:
            self.wfile.write(body)

    def log_message(self, format, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), format % args))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def parse(argv):
    parser = argparse.ArgumentParser(description="Serves a built web page from SITE_DIR on loopback.")
    parser.add_argument("site", metavar="SITE_DIR", help="the folder holding index.html and the game's files")
    parser.add_argument("--port", type=int, default=8080, help="port to listen on (0: any free one; default 8080)")
    parser.add_argument("--host", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    args = parser.parse_args(argv)
    if not 0 <= args.port <= 65535:
        parser.error(f"--port {args.port}: expected 0 to 65535")
    if not os.path.isdir(args.site):
        parser.error(f"{args.site}: not a folder")
    return args


def main(argv):
    args = parse(argv)
    handler = type("SiteHandler", (Handler,), {"site": Site(args.site)})
    try:
        server = Server((args.host, args.port), handler)
    except OSError as e:
        print(f"serve: cannot listen on {args.host}:{args.port}: {e.strerror}", file=sys.stderr)
        return 1
    host, port = server.server_address[:2]
    print(f"serving http://{host}:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
