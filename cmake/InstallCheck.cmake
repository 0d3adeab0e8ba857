# Installs the build into PREFIX and runs the installed game headless from there, with no hint where its
# assets are: it must find the streamed pictures under PREFIX on its own.
# cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=bin -P InstallCheck.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
foreach(f share/tessaroo/assets/audio/music_loop.wav share/tessaroo/assets/streaming/pimlo_1.png
          share/applications/tessaroo.desktop share/icons/hicolor/512x512/apps/tessaroo.png)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
set(game ${PREFIX}/${BINDIR}/tessaroo)
unset(ENV{TESS_ASSETS_DIR})
# A first run presses play once, so the second shows Home with its promotions, which load streamed pictures.
file(WRITE ${PREFIX}/first-run.txt
  "{\"cmd\":\"step\",\"frames\":90}\n"
  "{\"cmd\":\"pointer\",\"action\":\"down\",\"x\":540,\"y\":980}\n{\"cmd\":\"step\",\"frames\":1}\n"
  "{\"cmd\":\"pointer\",\"action\":\"up\",\"x\":540,\"y\":980}\n{\"cmd\":\"step\",\"frames\":5}\n"
  "{\"cmd\":\"state\"}\n{\"cmd\":\"quit\"}\n")
execute_process(COMMAND ${game} --headless --control --dev --data-dir ${PREFIX}/data
                INPUT_FILE ${PREFIX}/first-run.txt RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "\"scene\":\"GamePlay\"")
  message(FATAL_ERROR "the installed game's first run failed (${rc}): ${out}${err}")
endif()
execute_process(COMMAND ${game} --headless --dev --frames 240 -v --data-dir ${PREFIX}/data
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(TO_CMAKE_PATH "${PREFIX}/share/tessaroo/assets" expected)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed game failed (${rc}): ${out}${err}")
endif()
if(NOT err MATCHES "assets from ${expected}")
  message(FATAL_ERROR "the installed game did not take its assets from ${expected}:\n${err}")
endif()
if(err MATCHES "No file found")
  message(FATAL_ERROR "the installed game missed streamed pictures:\n${err}")
endif()
message(STATUS "installed under ${PREFIX}; the game runs from there with its own assets")
