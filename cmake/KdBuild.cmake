# Build conventions shared by every deliverable.

# Everything is laid out under stage/ as it is installed, so programs run from the build
# tree and tests find bundles there.
set(KD_STAGE_DIR "${CMAKE_BINARY_DIR}/stage")
set(KD_STAGE_BIN "${KD_STAGE_DIR}/bin")
set(KD_STAGE_LIB "${KD_STAGE_DIR}/lib")
set(KD_STAGE_TWAIN "${KD_STAGE_DIR}/lib/twain")
set(KD_STAGE_SHARE "${KD_STAGE_DIR}/share")
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${KD_STAGE_BIN}")
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY "${KD_STAGE_LIB}")
set(CMAKE_ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/archive")
set(KD_TEST_BIN "${CMAKE_BINARY_DIR}/tests")

# Staged programs find the staged libraries relative to themselves.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)
set(CMAKE_SKIP_BUILD_RPATH OFF)

add_compile_options(-Wall -Wextra)
# KD_WERROR turns every warning into an error; the test run switches it on for each build.
option(KD_WERROR "Refuse any compiler warning" OFF)
if(KD_WERROR)
  add_compile_options(-Werror)
endif()
if(KD_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# KD_LIBFUZZER (clang only) builds the fuzz harnesses as libFuzzer targets. Every object is
# compiled with the fuzzer's coverage counters, so the libraries under test, not only the
# harnesses, steer the fuzzer; only the harnesses link its driver (Fuzz/CMakeLists.txt).
option(KD_LIBFUZZER "Build the fuzz harnesses as libFuzzer targets (clang)" OFF)
if(KD_LIBFUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KD_LIBFUZZER needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(KD_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

find_program(KD_CCACHE ccache)
if(KD_CCACHE)
  set(CMAKE_CXX_COMPILER_LAUNCHER "${KD_CCACHE}")
  set(CMAKE_C_COMPILER_LAUNCHER "${KD_CCACHE}")
endif()

# add_subdirectory only when the folder has a CMakeLists.txt, so deliverables can grow
# one folder at a time.
function(kd_add_optional_subdirectory dir)
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
    add_subdirectory(${dir})
  endif()
endfunction()

# Adds every immediate subfolder of `dir` that has a CMakeLists.txt. Tests/ folders only
# with KD_TESTS.
function(kd_add_subfolders dir)
  if(dir STREQUAL "Tests" AND NOT KD_TESTS)
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# Sources of a folder tree, excluding its Tests/ folders. New files are picked up at the
# next build.
function(kd_glob_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp" "${dir}/*.c")
    list(FILTER found EXCLUDE REGEX "/Tests/")
    list(APPEND result ${found})
  endforeach()
  list(SORT result)
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Hidden visibility for shared objects: only what carries an export macro is seen.
function(kd_hidden_visibility target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# kd_add_gtest(NAME n SOURCES ... LIBS ... [QT] [LABELS ...])
# One test program, run by CTest with a fresh HOME, XDG folders and TMPDIR (set up by the
# test main). QT gives the program a QApplication on the offscreen platform.
function(kd_add_gtest)
  cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${KD_TEST_BIN}")
  if(T_QT)
    target_link_libraries(${T_NAME} PRIVATE kd_qtest_main)
  else()
    target_link_libraries(${T_NAME} PRIVATE kd_test_main)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE
    KD_STAGE_DIR="${KD_STAGE_DIR}" KD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  include(GoogleTest)
  set(labels ${T_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${labels}" TIMEOUT 300)
endfunction()
