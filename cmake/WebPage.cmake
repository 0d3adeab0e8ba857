# The page: tessaroo.html with its .js, .wasm and .data (the packed files) beside it.
add_executable(tessaroo ${CMAKE_SOURCE_DIR}/src/app/WebMain.cpp)
set_target_properties(tessaroo PROPERTIES SUFFIX ".html")
target_compile_options(tessaroo PRIVATE ${TESS_WARNINGS})
target_link_libraries(tessaroo PRIVATE tess_app tess_web)

set(TESS_FONT_FILE /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
if(NOT IS_DIRECTORY "${TESS_HOST_ASSETS}/streaming")
  message(FATAL_ERROR "TESS_HOST_ASSETS must name a desktop build's assets/ folder (got '${TESS_HOST_ASSETS}')")
endif()
if(NOT EXISTS "${TESS_HOST_WEB_FONT}")
  message(FATAL_ERROR "TESS_HOST_WEB_FONT must name a desktop build's web-assets/font/DejaVuSans-Bold.ttf (got '${TESS_HOST_WEB_FONT}')")
endif()
if(NOT EXISTS "${TESS_HOST_WEB_AUDIO}/music_loop.ogg")
  message(FATAL_ERROR "TESS_HOST_WEB_AUDIO must name a desktop build's web-assets/audio-vorbis folder (got '${TESS_HOST_WEB_AUDIO}')")
endif()
target_link_options(tessaroo PRIVATE
  --shell-file=${CMAKE_SOURCE_DIR}/web/shell.html
  # The sound clips (as Ogg Vorbis), the streamed pictures and the font, at the paths the desktop build
  # finds them
  # (the font cut down to the game's characters, drawing them exactly as the whole font does).
  --preload-file=${TESS_HOST_WEB_AUDIO}@/assets/audio
  --preload-file=${TESS_HOST_ASSETS}/streaming@/assets/streaming
  --preload-file=${TESS_HOST_WEB_FONT}@${TESS_FONT_FILE}
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=64MB
  -sFORCE_FILESYSTEM=1
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
  -sMIN_WEBGL_VERSION=1
  -sMAX_WEBGL_VERSION=2
  # The shell page is small; emcc 3.1.6 cannot run its HTML minifier here.
  -sMINIFY_HTML=0
  --js-library=${CMAKE_SOURCE_DIR}/src/platform/web/library.js
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=tess_web_keep)
# A clip or picture made again is packed again.
file(GLOB TESS_PACKED_FILES ${TESS_HOST_WEB_AUDIO}/*.ogg ${TESS_HOST_ASSETS}/streaming/*)
list(APPEND TESS_PACKED_FILES ${TESS_HOST_WEB_FONT})
set_property(TARGET tessaroo APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/web/shell.html ${CMAKE_SOURCE_DIR}/src/platform/web/page.js
  ${CMAKE_SOURCE_DIR}/src/platform/web/library.js ${TESS_PACKED_FILES})
