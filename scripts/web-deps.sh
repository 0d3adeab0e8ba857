#!/usr/bin/env bash
# Builds the libraries the web build links against (SDL2, FreeType, SDL2_ttf, SDL2_image,
# SDL2_mixer, SQLite) for WebAssembly from Debian's own source packages, at the versions the
# desktop build uses. The result is cached under build/web-deps/ (or $TESS_WEB_DEPS_DIR, e.g. a
# folder that outlives fresh clones), in a folder named after the library versions and the compiler,
# so a second run only prints where it is.
# Prints the installation prefix on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
jobs="${TESS_JOBS:-8}"

# Source package and version of each library: the ones the desktop build's -dev packages came from.
src_of() { dpkg-query -W -f='${source:Package}=${source:Version}' "$1"; }
sources=(
  "$(src_of libsdl2-dev)"
  "$(src_of libfreetype-dev)"
  "$(src_of libsdl2-ttf-dev)"
  "$(src_of libsdl2-image-dev)"
  "$(src_of libsdl2-mixer-dev)"
  "$(src_of libsqlite3-dev)"
)
emver="$(emcc --version | head -n1)"
key="$(printf '%s\n' "${sources[@]}" "$emver" | cat - "$0" | sha256sum | cut -c1-16)"
deps="${TESS_WEB_DEPS_DIR:-$root/build/web-deps}"
prefix="$deps/prefix-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$deps/work-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work/src" "$prefix"
echo "Building the web libraries into $prefix" >&2
echo "  from ${sources[*]}" >&2

# Only the upstream sources are needed; Debian's patches touch packaging and the desktop.
(cd "$work/src" && apt-get source --download-only -qq "${sources[@]}" 2>&1 | grep -v 'unsandboxed' >&2 || true)
for pkg in "${sources[@]}"; do
  name="${pkg%%=*}"
  ls "$work/src/${name}_"*.orig.tar.* >/dev/null 2>&1 || { echo "apt-get source failed for $pkg" >&2; exit 1; }
done
unpack() {  # unpack <source package> -> prints the unpacked folder
  local name="$1" tarball dir
  tarball="$(ls "$work/src/${name}_"*.orig.tar.* | grep -vE '\.asc$|orig-' | head -n1)"
  dir="$work/$name"
  mkdir -p "$dir"
  tar xf "$tarball" -C "$dir" --strip-components=1
  echo "$dir"
}

log="$work/build.log"
run() { "$@" >>"$log" 2>&1 || { echo "failed: $* (see $log)" >&2; tail -n 40 "$log" >&2; exit 1; }; }

cmake_lib() {  # cmake_lib <source dir> <cmake options...>
  local srcdir="$1"
  shift
  run emcmake cmake -S "$srcdir" -B "$srcdir/_build" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@"
  run cmake --build "$srcdir/_build" -j "$jobs"
  run cmake --install "$srcdir/_build"
}

# SDL2: the browser video and audio drivers, no threads (they would need special server headers).
sdl="$(unpack libsdl2)"
cmake_lib "$sdl" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF

ft="$(unpack freetype)"
cmake_lib "$ft" -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON

ttf="$(unpack libsdl2-ttf)"
cmake_lib "$ttf" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF \
  -DSDL2_DIR="$prefix/lib/cmake/SDL2" -DFreetype_DIR="$prefix/lib/cmake/freetype" \
  -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"

# SDL2_image decodes PNG and JPEG with its bundled stb_image: no libpng or libjpeg needed.
img="$(unpack libsdl2-image)"
cmake_lib "$img" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF -DSDL2IMAGE_BACKEND_STB=ON \
  -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_BMP=OFF -DSDL2IMAGE_GIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_LBM=OFF \
  -DSDL2IMAGE_PCX=OFF -DSDL2IMAGE_PNM=OFF -DSDL2IMAGE_QOI=OFF -DSDL2IMAGE_SVG=OFF -DSDL2IMAGE_TGA=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF -DSDL2IMAGE_XCF=OFF -DSDL2IMAGE_XPM=OFF -DSDL2IMAGE_XV=OFF \
  -DSDL2_DIR="$prefix/lib/cmake/SDL2"

# SDL2_mixer plays the game's clips: WAV, and Ogg Vorbis through its bundled stb_vorbis (the page's
# clips are Vorbis, a tenth of the bytes); every other format is off.
mix="$(unpack libsdl2-mixer)"
cmake_lib "$mix" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON -DSDL2_DIR="$prefix/lib/cmake/SDL2"

# SQLite: the single-file source is generated on the host (it needs tclsh), then compiled for wasm
# without threads, extension loading or WAL (its shared-memory index needs memory that wasm
# without threads does not share; the stores fall back to a rollback journal).
sq="$(unpack sqlite3)"
run bash -c "cd '$sq' && ./configure --disable-tcl >/dev/null && make -j$jobs sqlite3.c"
run emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_WAL -DSQLITE_DEFAULT_MEMSTATUS=0 \
  -c "$sq/sqlite3.c" -o "$sq/sqlite3.o"
run emar rcs "$prefix/lib/libsqlite3.a" "$sq/sqlite3.o"
cp "$sq/sqlite3.h" "$sq/sqlite3ext.h" "$prefix/include/"

# The header-only libraries come from the desktop's Debian packages as they are.
mkdir -p "$prefix/include"
cp -r /usr/include/nlohmann "$prefix/include/"
cp -r /usr/include/CLI "$prefix/include/"

printf '%s\n' "${sources[@]}" "$emver" >"$prefix/.complete"
rm -rf "$work"
echo "$prefix"
