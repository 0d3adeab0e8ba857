#!/usr/bin/env python3
"""Tests web/serve.py against a small site of its own: the caching, content types and pre-made
compressed forms each file goes out with, and a one-line error (exit 2) on a port already taken."""
import gzip
import http.client
import os
import socket
import subprocess
import sys
import tempfile
import unittest

SERVE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "serve.py")


def start(site, *extra):
    process = subprocess.Popen([sys.executable, SERVE, "--port", "0", "--dir", site, *extra],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    address = process.stdout.readline().strip()
    if not address.startswith("http://"):
        process.kill()
        raise AssertionError("serve.py did not start: " + process.stderr.read())
    host, port = address[len("http://"):].rstrip("/").rsplit(":", 1)
    return process, host, int(port)


class Site:
    """index.html, a versioned wasm and script with .br and .gz beside them, the worker, the manifest."""

    def __init__(self, root):
        self.root = root
        self.plain = {}
        for name, body in {
            "index.html": b"<!doctype html><title>t</title>" * 20,
            "sw.js": b"self.addEventListener('fetch', () => {});" * 20,
            "manifest.webmanifest": b'{"name": "Tessaroo"}',
            "tessaroo.0123abcd4567ef89.wasm": b"\0asm" + bytes(range(256)) * 40,
            "tessaroo.0123abcd4567ef89.js": b"var Module = {};" * 100,
            "icon-192.89abcdef01234567.png": b"\x89PNG not really",
            "notes.txt": b"plain text",
        }.items():
            self.plain[name] = body
            with open(os.path.join(root, name), "wb") as f:
                f.write(body)
        for name in ("index.html", "sw.js", "tessaroo.0123abcd4567ef89.wasm", "tessaroo.0123abcd4567ef89.js"):
            # Not real brotli: what matters here is which file goes out with which header.
            with open(os.path.join(root, name + ".br"), "wb") as f:
                f.write(b"BR:" + name.encode())
            with open(os.path.join(root, name + ".gz"), "wb") as f:
                f.write(gzip.compress(self.plain[name], mtime=0))


class ServeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.site = Site(cls.dir.name)
        cls.server, cls.host, cls.port = start(cls.dir.name)

    @classmethod
    def tearDownClass(cls):
        cls.server.kill()
        cls.server.wait()
        cls.server.stdout.close()
        cls.server.stderr.close()
        cls.dir.cleanup()

    def get(self, path, accept=None):
        connection = http.client.HTTPConnection(self.host, self.port, timeout=10)
        headers = {} if accept is None else {"Accept-Encoding": accept}
        connection.request("GET", path, headers=headers)
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def test_each_file_goes_out_with_its_type_caching_and_coding(self):
        immutable = "public, max-age=31536000, immutable"
        wasm, js = "tessaroo.0123abcd4567ef89.wasm", "tessaroo.0123abcd4567ef89.js"
        cases = [
            # path, Accept-Encoding, content type, cache control, content encoding, body
            ("/", "br, gzip", "text/html; charset=utf-8", "no-cache", "br", b"BR:index.html"),
            ("/index.html", "gzip", "text/html; charset=utf-8", "no-cache", "gzip", gzip.compress(self.site.plain["index.html"], mtime=0)),
            ("/index.html", None, "text/html; charset=utf-8", "no-cache", None, self.site.plain["index.html"]),
            ("/sw.js", "gzip, deflate, br", "text/javascript; charset=utf-8", "no-cache", "br", b"BR:sw.js"),
            ("/manifest.webmanifest", "br", "application/manifest+json", "no-cache", None, self.site.plain["manifest.webmanifest"]),
            ("/" + wasm, "br", "application/wasm", immutable, "br", b"BR:" + wasm.encode()),
            ("/" + wasm, "gzip;q=1, br;q=0", "application/wasm", immutable, "gzip", gzip.compress(self.site.plain[wasm], mtime=0)),
            ("/" + wasm, "identity", "application/wasm", immutable, None, self.site.plain[wasm]),
            ("/" + js + "?v=1", "BR", "text/javascript; charset=utf-8", immutable, "br", b"BR:" + js.encode()),
            ("/icon-192.89abcdef01234567.png", "br, gzip", "image/png", immutable, None, self.site.plain["icon-192.89abcdef01234567.png"]),
            ("/notes.txt", "br", "text/plain; charset=utf-8", "no-cache", None, b"plain text"),
        ]
        for path, accept, content_type, cache, coding, body in cases:
            with self.subTest(path=path, accept=accept):
                response, got = self.get(path, accept)
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader("Content-Type"), content_type)
                self.assertEqual(response.getheader("Cache-Control"), cache)
                self.assertEqual(response.getheader("Content-Encoding"), coding)
                self.assertEqual(got, body)
                self.assertEqual(int(response.getheader("Content-Length")), len(body))
                has_forms = os.path.exists(os.path.join(self.dir.name, (path.split("?")[0].strip("/") or "index.html") + ".br"))
                self.assertEqual(response.getheader("Vary"), "Accept-Encoding" if has_forms else None)

    def test_compressed_forms_and_missing_files_are_not_served_by_name(self):
        for path in ("/index.html.br", "/tessaroo.0123abcd4567ef89.wasm.gz", "/missing.wasm", "/../serve_test.py"):
            with self.subTest(path=path):
                response, _ = self.get(path, "br, gzip")
                self.assertEqual(response.status, 404)


class PortTest(unittest.TestCase):
    def test_a_taken_port_is_a_one_line_error_with_exit_2(self):
        with tempfile.TemporaryDirectory() as site, socket.socket() as taken:
            with open(os.path.join(site, "index.html"), "w") as f:
                f.write("<!doctype html>")
            taken.bind(("127.0.0.1", 0))
            taken.listen()
            port = taken.getsockname()[1]
            done = subprocess.run([sys.executable, SERVE, "--port", str(port), "--dir", site],
                                  capture_output=True, text=True, timeout=20)
            self.assertEqual(done.returncode, 2, done.stderr)
            self.assertEqual(done.stdout, "")
            lines = done.stderr.splitlines()
            self.assertEqual(len(lines), 1, done.stderr)
            self.assertIn(f"port {port}", lines[0])
            self.assertIn("already in use", lines[0])


if __name__ == "__main__":
    unittest.main()
