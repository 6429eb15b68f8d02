# Warnings apply to Arena's own targets only, never to third-party headers.
function(arena_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(ARENA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # GCC's flow analysis reports false "may be used uninitialized" through std::variant and
  # std::optional once the sanitizers instrument the code.
  if(ARENA_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-maybe-uninitialized)
  endif()
endfunction()

# Component and asset types register themselves from static initialisers, so executables take
# every object file of the libraries, not only the referenced ones.
function(arena_link_runtime target)
  # The layers link each other the same way, so the whole chain comes in.
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,arena_game>")
endfunction()

# Standard and third-party headers that most sources include: each target parses them once, into a
# precompiled header, instead of once per source. Our own headers stay out of it, so that editing one
# rebuilds only the sources that include it. Configure with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON to
# check that every source still includes what it uses.
set(ARENA_PCH_STANDARD <algorithm> <array> <chrono> <cmath> <cstdint> <functional> <map> <memory> <optional>
    <span> <sstream> <string> <string_view> <unordered_map> <variant> <vector>)
# What the engine's headers bring to everything above the service.
set(ARENA_PCH_ENGINE <coroutine> <random> <typeindex> <fmt/core.h> <glm/glm.hpp> <glm/gtc/quaternion.hpp>)
function(arena_precompile target)
  set(headers ${ARENA_PCH_STANDARD} ${ARGN})
  # Only C++ sources take them.
  list(TRANSFORM headers REPLACE "^(.+)$" "$<$<COMPILE_LANGUAGE:CXX>:\\1>")
  target_precompile_headers(${target} PRIVATE ${headers})
  arena_precompiled_warnings(${target})
endfunction()

# A target of one or two sources would spend more on a header of its own than it saves: it takes the
# precompiled header of a target built with the same flags and definitions instead.
function(arena_precompile_reuse target from)
  target_precompile_headers(${target} REUSE_FROM ${from})
  arena_precompiled_warnings(${target})
endfunction()

# GCC does not keep a header's "#pragma GCC diagnostic" in a precompiled header, so the bounds warnings
# libstdc++ switches off around its string copies would fire (falsely) in every source.
function(arena_precompiled_warnings target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
  endif()
endfunction()

# A library compiled in batches when ARENA_UNITY_LIBRARIES is on (CI's cold builds, where it saves a third
# of the libraries' compile time; off by default, since an edit then recompiles its whole batch). Sources
# of one library share a scope in a batch: a name defined in two of them (in their anonymous namespaces)
# keeps one of the two out of the batches with SKIP_UNITY_BUILD_INCLUSION beside the library.
function(arena_library_unity target)
  if(ARENA_UNITY_LIBRARIES)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARENA_UNITY_LIBRARIES_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # Meant for headers, it takes the batched sources for ones (see arena_test_suite).
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# A test executable made of every .cpp under a folder of tests/, each GoogleTest case its own CTest test.
# Roomnet's tests pass ROOMNET_ONLY: they link the service alone, which also proves it needs nothing above;
# the engine's pass ENGINE_ONLY: the engine and the service, no game (a test that needs the game's types or
# its apps belongs to the game's suite). TIMEOUT is each test's limit in seconds (120 unless given).
function(arena_test_suite name folder)
  cmake_parse_arguments(ARG "ROOMNET_ONLY;ENGINE_ONLY" "TIMEOUT" "" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  arena_warnings(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Test sources are assertions over the libraries: in the optimised build they take a lighter
  # optimisation and line tables only (backtraces keep their lines), which cuts their compile time by
  # about half; the code under test keeps the build's own flags. At -O1 GCC reports the same false
  # "may be used uninitialized" through std::variant as in the sanitizer build.
  target_compile_options(${name} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-O1;-g1>")
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE "$<$<CONFIG:RelWithDebInfo>:-Wno-maybe-uninitialized>")
  endif()
  if(ARG_ROOMNET_ONLY)
    target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,arena_roomnet>")
  elseif(ARG_ENGINE_ONLY)
    # The engine links the service whole itself.
    target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,arena_engine>")
  else()
    arena_link_runtime(${name})
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ARENA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ARENA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(ARG_ROOMNET_ONLY)
    arena_precompile(${name} <gtest/gtest.h>)
  else()
    arena_precompile(${name} ${ARENA_PCH_ENGINE} <gtest/gtest.h>)
  endif()
  # Compiled in batches (one translation unit per ARENA_UNITY_TESTS_BATCH sources), the suite parses our
  # own headers and emits their inline code once per batch instead of once per source. Sources of one
  # suite therefore share a scope: names in their anonymous namespaces must differ from file to file.
  # GCC's -Wsubobject-linkage is meant for headers: it takes the included sources for ones and flags each
  # test class derived from a fixture of an anonymous namespace.
  if(ARENA_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARENA_UNITY_TESTS_BATCH})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${name})
endfunction()

# An app's main.cpp is mostly its command line: CLI11 is header-only and compiled whole into each app's
# main (its debug information alone is a third of the compile), for code that runs once at start. The
# optimised builds give it -O1 and line tables only, which halves its compile time.
function(arena_app_main source)
  set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo,Release>:-O1;-g1>")
endfunction()
