#!/usr/bin/env python3
"""Compares each library's includes with the libraries its CMakeLists.txt declares.

Every folder under src/ builds one library: the game's, the messages it shares with the server
(protocol) and the server's own (server/...). A folder may include the headers of the libraries it
declares (DEPS, or target_link_libraries) and no others; a declared library whose headers it never
includes is a stale declaration. Outside libraries count too: SDL, SQLite, curl, libsodium, zlib,
libpqxx and Boost headers may be included only where those libraries are declared, and one that only
the folder's .cpp files include is linked PRIVATE, so that it does not leak to the folder's users.
The browser page's folder (platform/web) builds only for wasm and is left out. Prints one line per
mismatch; exit 1 if any. With --graph, prints the include graph instead (one line per library).
Usage: scripts/check-layers.py [--graph] [source root]
"""
import os
import re
import sys

args = [a for a in sys.argv[1:] if a != "--graph"]
graph = "--graph" in sys.argv[1:]
root = os.path.abspath(args[0] if args else os.path.join(os.path.dirname(__file__), ".."))
src = os.path.join(root, "src")

# The outside libraries whose headers are checked, by the first part of the included path.
OUTSIDE = {
    "SDL": "PkgConfig::SDL2", "SDL_ttf": "PkgConfig::SDL2_TTF", "SDL_image": "PkgConfig::SDL2_IMAGE",
    "SDL_mixer": "PkgConfig::SDL2_MIXER", "sqlite3": "SQLite::SQLite3", "curl": "CURL::libcurl",
    "sodium": "PkgConfig::SODIUM", "zlib": "ZLIB::ZLIB", "pqxx": "PkgConfig::PQXX", "boost": "Boost::headers",
}
# Headers of an outside library that it lets a folder use without linking it (loaded at run time).
HEADER_ONLY_USE = {"PkgConfig::SDL2_MIXER", "PkgConfig::SDL2_IMAGE", "CURL::libcurl"}

def folders():
    for dirpath, _, files in os.walk(src):
        if "CMakeLists.txt" in files:
            rel = os.path.relpath(dirpath, src)
            if rel == "platform/web":
                continue  # the browser page's: only a wasm build sees it
            yield rel

def declared_name(cmake_text, folder):
    m = re.search(r"tess_library\(\s*(\w+)", cmake_text)
    if m:
        return "tess_" + m.group(1)
    m = re.search(r"add_library\(\s*(\w+)", cmake_text)
    return m.group(1) if m else None

def private_deps(cmake_text):
    """The libraries linked PRIVATE (headers of an outside library used PRIVATE count as private too)."""
    deps = set()
    for m in re.finditer(r"target_link_libraries\(\s*\S+\s+PRIVATE([^)]*)\)", cmake_text):
        deps.update(t for t in m.group(1).split() if not t.startswith("$"))
    for m in re.finditer(r"target_include_directories\(\s*\S+\s+PRIVATE\s+\$<TARGET_PROPERTY:([\w:]+),", cmake_text):
        deps.add(m.group(1))
    return deps

def declared_deps(cmake_text):
    deps = set()
    for m in re.finditer(r"DEPS([^)]*)\)", cmake_text):
        deps.update(t for t in m.group(1).split() if not t.startswith("$") and t not in ("PUBLIC", "PRIVATE"))
    for m in re.finditer(r"target_link_libraries\(\s*\S+([^)]*)\)", cmake_text):
        deps.update(t for t in m.group(1).split() if t not in ("PUBLIC", "PRIVATE", "INTERFACE") and not t.startswith("$"))
    for m in re.finditer(r"TARGET_PROPERTY:([\w:]+),INTERFACE_INCLUDE_DIRECTORIES", cmake_text):
        deps.add(m.group(1))  # headers only
    return deps

def desktop_only(cmake_text):
    """The declarations of a desktop build: what an if(EMSCRIPTEN) branch says is left out."""
    out, skipping, depth = [], False, 0
    for line in cmake_text.splitlines():
        stripped = line.strip()
        if stripped.startswith("if(EMSCRIPTEN)"):
            skipping, depth = True, 0
            continue
        if skipping:
            if stripped.startswith("if("):
                depth += 1
            elif stripped.startswith("endif(") and depth:
                depth -= 1
            elif depth == 0 and (stripped.startswith("else(") or stripped.startswith("endif(")):
                skipping = False
            continue
        out.append(line)
    return "\n".join(out)

names = {}
texts = {}
for folder in folders():
    with open(os.path.join(src, folder, "CMakeLists.txt")) as f:
        texts[folder] = desktop_only(f.read())
    names[folder] = declared_name(texts[folder], folder)

edges = {}
include_re = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]', re.M)
problems = []
for folder, text in sorted(texts.items()):
    own = names[folder]
    deps = declared_deps(text)
    private = private_deps(text)
    used = set()
    in_headers = set()
    # Files built into another library (EXCLUDE) answer to that one; the browser page's entry point
    # is linked with the libraries cmake/WebPage.cmake names.
    excluded = set()
    for m in re.finditer(r"EXCLUDE([^)]*?)(?:DEPS|\))", text):
        excluded.update(m.group(1).split())
    for file in sorted(os.listdir(os.path.join(src, folder))):
        if not file.endswith((".h", ".cpp")) or file in excluded:
            continue
        file_deps = deps
        if folder == "app" and file == "WebMain.cpp":
            with open(os.path.join(root, "cmake", "WebPage.cmake")) as f:
                file_deps = deps | declared_deps(f.read())
        with open(os.path.join(src, folder, file), errors="replace") as f:
            code = f.read()
        for inc in include_re.findall(code):
            if inc.startswith("SDL2/"):
                inc = inc[len("SDL2/"):]
            top = inc.split("/")[0]
            lib = None
            if top.endswith(".h") and top[:-2] in OUTSIDE:
                lib = OUTSIDE[top[:-2]]
            elif top in OUTSIDE and "/" in inc:
                lib = OUTSIDE[top]
            else:
                for other, name in names.items():
                    if inc.startswith(other + "/") and "/" not in inc[len(other) + 1:]:
                        lib = name
                if lib is None and inc.startswith(("platform/", "app/")) is False and "/" in inc:
                    top_folder = inc.rsplit("/", 1)[0]
                    if top_folder in names:
                        lib = names[top_folder]
            if lib is None or lib == own:
                continue
            used.add(lib)
            if file.endswith(".h"):
                in_headers.add(lib)
            if lib not in file_deps:
                problems.append(f"src/{folder}/{file}: includes {inc} but {own} does not declare {lib}")
    game_libs = set(names.values()) | set(OUTSIDE.values())
    for dep in sorted(deps & game_libs):
        if dep not in used and dep != own:
            problems.append(f"src/{folder}/CMakeLists.txt: {own} declares {dep} but includes none of its headers")
    # An outside library that no header of the folder includes stays behind it.
    for dep in sorted((used & set(OUTSIDE.values())) - in_headers - private):
        problems.append(f"src/{folder}/CMakeLists.txt: only {own}'s .cpp files include {dep}: link it PRIVATE")
    edges[own] = sorted(n for n in used if n in names.values() and n != own)

if graph:
    short = lambda n: n[len("tess_"):] if n.startswith("tess_") else n
    # Each library after the ones it depends on (by name among those ready), so the graph reads upwards.
    done, order = set(), []
    while len(order) < len(edges):
        ready = sorted(n for n in edges if n not in done and set(edges[n]) <= done)
        if not ready:  # a cycle: what is left, as it is
            ready = sorted(n for n in edges if n not in done)
        order.append(ready[0])
        done.add(ready[0])
    for own in order:
        print(f"{short(own)}: {' '.join(short(d) for d in edges[own])}".rstrip())
    sys.exit(0)
for p in problems:
    print(p)
if problems:
    print(f"{len(problems)} layer problem(s): declare what a folder includes, and only that", file=sys.stderr)
    sys.exit(1)
print(f"layers: {len(texts)} libraries, every include declared")
