# Shared build settings and helpers for the game's libraries, tests and benchmarks.

# -Wrestrict is off: GCC 12 reports false overlaps in std::string concatenation at -O3 (GCC bug 105329).
set(TESS_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND TESS_WARNINGS -Wno-restrict)
endif()
if(TESS_WERROR)
  list(APPEND TESS_WARNINGS -Werror)
endif()

if(TESS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# tess_public_headers(<target>): gives the target an include directory of its own in which only its folder
# appears, under its path in src/ (build/include/<target>/match -> src/match), so `#include "match/Data.h"`
# keeps working but compiles only where the match library is a declared dependency. Including a
# folder that is not one of the declared (or their declared) dependencies fails to build.
function(tess_public_headers target)
  file(RELATIVE_PATH module ${CMAKE_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${module} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${module})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${module} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# tess_library(<name> [EXCLUDE files...] [DEPS targets...]): builds every .cpp of the current folder
# (but the excluded ones) into tess_<name>. DEPS are the libraries whose headers it may include (and
# its users with it).
function(tess_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  add_library(tess_${name} STATIC ${sources})
  tess_public_headers(tess_${name})
  target_compile_options(tess_${name} PRIVATE ${TESS_WARNINGS})
  if(ARG_DEPS)
    target_link_libraries(tess_${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# tess_test(<name> DEPS targets...): one GoogleTest executable from the .cpp files of the current folder.
function(tess_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    message(STATUS "test_${name}: no sources yet, skipped")
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_compile_options(test_${name} PRIVATE ${TESS_WARNINGS})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} tess_test_support GTest::gtest GTest::gtest_main GTest::gmock)
  add_test(NAME ${name} COMMAND test_${name} --gtest_brief=1)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;TESS_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 300)
endfunction()

# tess_bench(<name> DEPS targets...): one Google Benchmark program.
function(tess_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)  # shared helpers such as TempFolder
  target_compile_options(bench_${name} PRIVATE ${TESS_WARNINGS})
  target_link_libraries(bench_${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
