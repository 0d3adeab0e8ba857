# Installs the build into PREFIX (<home>/.local) and runs the installed game headless from there, with no
# hint where its assets are: it must find the streamed pictures under PREFIX on its own, and keep the
# player's data apart from them.
# cmake -DBUILD_DIR=... -DPREFIX=... -DBINDIR=bin -P InstallCheck.cmake
get_filename_component(home ${PREFIX} DIRECTORY)
file(REMOVE_RECURSE ${home})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
foreach(f share/games/tessaroo/audio/music_loop.wav share/games/tessaroo/streaming/pimlo_1.png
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
file(TO_CMAKE_PATH "${PREFIX}/share/games/tessaroo" expected)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed game failed (${rc}): ${out}${err}")
endif()
if(NOT err MATCHES "assets from ${expected}")
  message(FATAL_ERROR "the installed game did not take its assets from ${expected}:\n${err}")
endif()
if(err MATCHES "No file found")
  message(FATAL_ERROR "the installed game missed streamed pictures:\n${err}")
endif()
# Installed into ~/.local (PREFIX is <home>/.local here), the game's files stay apart from the player's:
# nothing installed lies in the folder the game keeps the player's data in, so that replacing or
# removing the installation never touches a save.
get_filename_component(home ${PREFIX} DIRECTORY)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME --unset=TESS_ASSETS_DIR HOME=${home}
                        ${game} --headless --dev --frames 30
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(player ${PREFIX}/share/tessaroo)
if(NOT rc EQUAL 0 OR NOT EXISTS ${player}/preferences.db)
  message(FATAL_ERROR "the installed game did not keep the player's data in ${player} (${rc}): ${out}${err}")
endif()
file(STRINGS ${BUILD_DIR}/install_manifest.txt installed)
foreach(f IN LISTS installed)
  string(FIND "${f}" "${player}/" at)
  if(at EQUAL 0)
    message(FATAL_ERROR "installed into the player's data folder ${player}: ${f}")
  endif()
endforeach()
message(STATUS "installed under ${PREFIX}; the game runs from there with its own assets, apart from the player's data")
