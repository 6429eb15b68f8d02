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

# A test executable made of every .cpp under a folder of tests/, each GoogleTest case its own CTest test.
# Roomnet's tests pass ROOMNET_ONLY: they link the service alone, which also proves it needs nothing above.
function(arena_test_suite name folder)
  cmake_parse_arguments(ARG "ROOMNET_ONLY" "" "" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  arena_warnings(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  if(ARG_ROOMNET_ONLY)
    target_link_libraries(${name} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,arena_roomnet>")
  else()
    arena_link_runtime(${name})
  endif()
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ARENA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ARENA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 LABELS ${name})
endfunction()
