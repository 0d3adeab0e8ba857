#!/usr/bin/env python3
"""Lays out the web build as it is served (build/web/site): every file but the page itself named by a
hash of its content (tessaroo.<hash>.wasm ...), index.html naming them, the web app manifest, the
service worker that keeps this build for offline play, and beside each file its brotli (FILE.br) and
gzip (FILE.gz) forms, made here once so that the server only picks one.

  web/site.py --from build/web/src/app --icons DIR --out build/web/site
"""
import argparse
import hashlib
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# The page's colours: the background gradient's top (the browser's bars) and bottom (the splash).
THEME_COLOUR = "#26305c"
BACKGROUND_COLOUR = "#141a33"

# Files with a hash segment are cached for a year; these keep their names and are checked every time.
UNVERSIONED = ("index.html", "sw.js", "manifest.webmanifest")


def content_hash(data):
    return hashlib.sha256(data).hexdigest()[:16]


def versioned(name, data):
    stem, ext = os.path.splitext(name)
    return f"{stem}.{content_hash(data)}{ext}"


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def compress(path):
    """FILE.br and FILE.gz beside FILE; a form that would not be smaller is left out."""
    size = os.path.getsize(path)
    made = {}
    for ext, command in ((".br", ["brotli", "-q", "11", "-f", "-o", path + ".br", path]),
                         (".gz", ["gzip", "-9", "-n", "-k", "-f", path])):
        subprocess.run(command, check=True)
        if os.path.getsize(path + ext) >= size:
            os.remove(path + ext)
        else:
            made[ext] = os.path.getsize(path + ext)
    return made


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--from", dest="source", required=True, help="emcc's output folder (tessaroo.html, .js, .wasm, .data)")
    parser.add_argument("--icons", required=True, help="folder with icon-192.png and icon-512.png")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    def read(folder, name):
        with open(os.path.join(folder, name), "rb") as f:
            return f.read()

    files = {name: read(args.source, name) for name in ("tessaroo.js", "tessaroo.wasm", "tessaroo.data")}
    icons = {size: read(args.icons, f"icon-{size}.png") for size in (192, 512)}
    names = {name: versioned(name, data) for name, data in files.items()}
    icon_names = {size: versioned(f"icon-{size}.png", data) for size, data in icons.items()}

    # The page: emcc's script tag gives way to the build's table of files, which the loader fetches.
    page = read(args.source, "tessaroo.html").decode("utf-8")
    tag = '<script async type="text/javascript" src="tessaroo.js"></script>'
    if page.count(tag) != 1:
        sys.exit("site.py: the page does not load tessaroo.js the way emcc writes it")
    build = {
        "files": {name.split(".")[1]: {"url": names[name], "size": len(files[name])} for name in files},
    }
    every = sorted(list(names.values()) + list(icon_names.values()))
    build["id"] = content_hash("\n".join(every).encode())
    page = page.replace(tag, "<script>var tessarooBuild = " + json.dumps(build, sort_keys=True) + ";</script>")
    page = page.replace("@ICON_192@", icon_names[192])

    manifest = {
        "name": "Tessaroo",
        "short_name": "Tessaroo",
        "description": "A hexagonal block puzzle: drag the pieces, fill the lines.",
        "start_url": "./",
        "scope": "./",
        "display": "standalone",
        "orientation": "portrait",
        "theme_color": THEME_COLOUR,
        "background_color": BACKGROUND_COLOUR,
        "icons": [{"src": icon_names[size], "sizes": f"{size}x{size}", "type": "image/png", "purpose": "any maskable"}
                  for size in (192, 512)],
    }

    # The service worker: this build's cache and its list of files, written into its script, so that a
    # new build is a new worker with a cache of its own.
    with open(os.path.join(HERE, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    precached = ["./", "manifest.webmanifest"] + every
    worker = worker.replace("'{{{ BUILD }}}'", json.dumps(build["id"])).replace("['{{{ FILES }}}']", json.dumps(precached))
    if "{{{" in worker:
        sys.exit("site.py: web/sw.js has a placeholder this script does not fill")

    if os.path.isdir(args.out):
        shutil.rmtree(args.out)
    os.makedirs(args.out)
    for name, data in files.items():
        write(os.path.join(args.out, names[name]), data)
    for size, data in icons.items():
        write(os.path.join(args.out, icon_names[size]), data)
    write(os.path.join(args.out, "index.html"), page.encode("utf-8"))
    write(os.path.join(args.out, "manifest.webmanifest"), (json.dumps(manifest, indent=2) + "\n").encode())
    write(os.path.join(args.out, "sw.js"), worker.encode("utf-8"))

    # What a first visit downloads, file by file, as sent to a browser that takes brotli.
    total_plain = total_br = 0
    lines = []
    for name in sorted(os.listdir(args.out)):
        path = os.path.join(args.out, name)
        made = compress(path)
        plain = os.path.getsize(path)
        sent = made.get(".br", plain)
        total_plain += plain
        total_br += sent
        lines.append(f"  {name}: {plain} bytes, {sent} as brotli, {made.get('.gz', plain)} as gzip")
    print("\n".join(lines))
    print(f"web build: {args.out}: {total_plain} bytes, {total_br} bytes as brotli in all (build {build['id']})")


if __name__ == "__main__":
    main()
