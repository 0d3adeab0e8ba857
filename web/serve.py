#!/usr/bin/env python3
"""Serves the web build (build/web/site) over HTTP for a browser on this machine or, when asked with
--bind, on the local network. Prints the address once it listens (port 0 picks a free one).

Files whose name carries a content hash (tessaroo.<hash>.wasm) are cached by the browser for a year;
index.html, sw.js and the manifest are checked on every visit. Each file goes out as its pre-made
brotli (FILE.br) or gzip (FILE.gz) form when the browser takes it."""
import argparse
import errno
import functools
import http.server
import os
import re
import sys

# A name with a hash segment: never changes, so it may be kept for good.
VERSIONED = re.compile(r"^[^/]+\.[0-9a-f]{8,}\.[A-Za-z0-9]+$")
IMMUTABLE = "public, max-age=31536000, immutable"
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".json": "application/json",
    ".png": "image/png",
    ".svg": "image/svg+xml",
    ".ico": "image/x-icon",
    ".txt": "text/plain; charset=utf-8",
}
# Content-Encoding's names for the pre-made forms, in the order they are preferred.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted_encodings(header):
    """The codings an Accept-Encoding header allows (a q of 0 refuses one)."""
    allowed = set()
    for part in (header or "").split(","):
        fields = part.strip().split(";")
        name = fields[0].strip().lower()
        if not name:
            continue
        q = 1.0
        for param in fields[1:]:
            key, _, value = param.strip().partition("=")
            if key.strip().lower() == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if q > 0:
            allowed.add(name)
    return allowed


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's own address
            path = os.path.join(path, "index.html")
        name = os.path.basename(path)
        # The compressed forms are served in place of their file, never by their own names.
        if name.endswith((".br", ".gz")) or not os.path.isfile(path):
            self.send_error(404, "File not found")
            return None
        accepted = accepted_encodings(self.headers.get("Accept-Encoding"))
        encoding, chosen = None, path
        for coding, ext in ENCODINGS:
            if coding in accepted and os.path.isfile(path + ext):
                encoding, chosen = coding, path + ext
                break
        try:
            f = open(chosen, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        try:
            size = os.fstat(f.fileno()).st_size
            self.send_response(200)
            self.send_header("Content-Type", TYPES.get(os.path.splitext(name)[1].lower(), "application/octet-stream"))
            self.send_header("Content-Length", str(size))
            if encoding:
                self.send_header("Content-Encoding", encoding)
            if any(os.path.isfile(path + ext) for _, ext in ENCODINGS):
                self.send_header("Vary", "Accept-Encoding")
            self.send_header("Cache-Control", IMMUTABLE if VERSIONED.match(name) else "no-cache")
            self.end_headers()
            return f
        except Exception:
            f.close()
            raise

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bind", default="127.0.0.1", help="address to listen on (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--dir", default=os.path.join(os.path.dirname(__file__), "..", "build", "web", "site"))
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    if not 0 <= args.port <= 65535:
        parser.error(f"--port {args.port} is not a port (0 to 65535)")
    if not os.path.isfile(os.path.join(args.dir, "index.html")):
        sys.exit(f"no web build in {args.dir}: run scripts/web-build.sh first")
    handler = functools.partial(Handler, directory=os.path.abspath(args.dir))
    try:
        server = http.server.ThreadingHTTPServer((args.bind, args.port), handler)
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            what = f"port {args.port} on {args.bind} is already in use (pick another with --port N)"
        elif e.errno == errno.EADDRNOTAVAIL:
            what = f"{args.bind} is not an address of this machine"
        else:
            what = f"cannot listen on {args.bind}:{args.port}: {e.strerror or e}"
        print(f"serve.py: {what}", file=sys.stderr)
        sys.exit(2)
    except (OSError, UnicodeError) as e:
        print(f"serve.py: cannot listen on {args.bind}:{args.port}: {e}", file=sys.stderr)
        sys.exit(2)
    server.verbose = args.verbose
    host, port = server.server_address[:2]
    print(f"http://{host}:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
