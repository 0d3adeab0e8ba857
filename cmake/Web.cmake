# The WebAssembly build: the libraries come from scripts/web-deps.sh, built from Debian's source
# packages into one prefix (TESS_WEB_DEPS). They get the same target names the desktop build finds
# through pkg-config and CMake packages, so the game's own CMake files need not tell them apart.

set(TESS_WEB_DEPS "" CACHE PATH "Prefix of the web libraries (printed by scripts/web-deps.sh)")
if(NOT EXISTS "${TESS_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "TESS_WEB_DEPS must name the prefix scripts/web-deps.sh built (got '${TESS_WEB_DEPS}')")
endif()
# The sound clips and streamed pictures are made by host tools (tools/), so a desktop build writes them.
set(TESS_HOST_ASSETS "" CACHE PATH "assets/ folder of a desktop build, packed into the page")
# The page's own copy of the sound clips (tess_web_sounds: the music loop mono at half the rate;
# tess_web_vorbis: all of them as Ogg Vorbis).
set(TESS_HOST_WEB_AUDIO "" CACHE PATH "web-assets/audio-vorbis folder of a desktop build, packed into the page")
# The page's font (tess_web_font: cut down to the characters the game can show).
set(TESS_HOST_WEB_FONT "" CACHE FILEPATH "web-assets/font/DejaVuSans-Bold.ttf of a desktop build, packed into the page")

# The game reports bad input (command lines, files) with exceptions, so the page must catch them too.
add_compile_options(-fexceptions)
# Inline page script (EM_ASM) names its arguments $0, $1...
list(APPEND TESS_WARNINGS -Wno-dollar-in-identifier-extension)
add_link_options(-fexceptions)

function(tess_web_import target)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(lib IN LISTS ARGN)
    list(APPEND libs "${TESS_WEB_DEPS}/lib/${lib}")
  endforeach()
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${TESS_WEB_DEPS}/include;${TESS_WEB_DEPS}/include/SDL2"
    INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

tess_web_import(PkgConfig::SDL2 libSDL2.a)
tess_web_import(PkgConfig::SDL2_TTF libSDL2_ttf.a libfreetype.a)
tess_web_import(PkgConfig::SDL2_IMAGE libSDL2_image.a)
tess_web_import(PkgConfig::SDL2_MIXER libSDL2_mixer.a)
tess_web_import(SQLite::SQLite3 libsqlite3.a)
tess_web_import(nlohmann_json::nlohmann_json)
tess_web_import(CLI11::CLI11)
# Web requests go through the browser's fetch; there is no libcurl and no worker thread.
add_library(CURL::libcurl INTERFACE IMPORTED GLOBAL)
set_target_properties(CURL::libcurl PROPERTIES INTERFACE_LINK_OPTIONS "-sFETCH=1")
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)
