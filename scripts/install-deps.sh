#!/usr/bin/env bash
# Installs the Debian packages Tessaroo needs to build, run and test. Safe to run again:
# packages already present are skipped, and nothing is installed when all are there.
# Usage: scripts/install-deps.sh [web]
#   web  also installs the WebAssembly toolchain, the browser for the browser test and the
#        tools that unpack and build Debian's source packages for the web libraries, and
#        lists Debian's source packages in apt's sources.
set -euo pipefail

mode="${1:-desktop}"

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libsqlite3-dev sqlite3 nlohmann-json3-dev libcli11-dev libcurl4-openssl-dev
  fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth python3
  postgresql-15 postgresql-client-15 libpqxx-dev libboost-dev libsodium-dev zlib1g-dev curl
  clang-14 libclang-rt-14-dev
)
if [ "$mode" = web ]; then
  # dpkg-dev unpacks `apt-get source`; tcl generates SQLite's single-file build; python3
  # (also the layers check's) serves the page; brotli (with gzip) pre-compresses the site and
  # fonttools cuts the page's font down to the glyphs the game draws.
  packages+=(emscripten chromium dpkg-dev xz-utils tcl brotli fonttools vorbis-tools)
  # The browser test's driver comes from npm; Debian's npm is only needed where no npm is on
  # PATH (some machines carry a Node.js that bundles its own).
  if ! command -v npm >/dev/null 2>&1; then
    packages+=(npm)
  fi
elif [ "$mode" != desktop ]; then
  echo "usage: $0 [web]" >&2
  exit 2
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
updated=0

# Debian's source packages are listed beside the machine's own entries, for the same mirrors and
# suites, so `apt-get source` fetches the versions the desktop build links against.
if [ "$mode" = web ]; then
  src_list=/etc/apt/sources.list.d/tessaroo-deb-src.sources
  if ! grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    tmp="$(mktemp)"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
      sed -E 's/^Types:.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources >"$tmp"
    elif [ -f /etc/apt/sources.list ]; then
      grep -E '^deb ' /etc/apt/sources.list | sed -E 's/^deb /deb-src /' >"$tmp"
      src_list=/etc/apt/sources.list.d/tessaroo-deb-src.list
    fi
    if [ -s "$tmp" ]; then
      "${sudo_cmd[@]}" install -m 0644 "$tmp" "$src_list"
      "${sudo_cmd[@]}" apt-get update -qq
      updated=1
    fi
    rm -f "$tmp"
  fi
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}" >&2
if [ "$updated" -eq 0 ]; then
  "${sudo_cmd[@]}" apt-get update -qq
fi
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
