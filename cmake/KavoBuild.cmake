# Shared build settings and the helpers every package uses.

find_program(KAVO_CCACHE ccache)
if(KAVO_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KAVO_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KAVO_CCACHE})
endif()

# Unity builds compile several sources of a target as one translation unit:
# headers (Qt, the standard library, GoogleTest) are parsed once a batch
# instead of once a file. Every target gets it; a one-file target is unchanged.
if(KAVO_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KAVO_UNITY_BATCH_SIZE})
endif()

add_library(kavo_options INTERFACE)
target_compile_options(kavo_options INTERFACE -Wall -Wextra -Wpedantic)
# Qt's lowercase keywords are macros ("slots", "signals", "emit") that rewrite
# ordinary names of any later source of a unity batch; we use Q_SLOTS etc.
target_compile_definitions(kavo_options INTERFACE QT_NO_KEYWORDS)
# __FILE__ (GoogleTest, Qt's logging) relative to the repository root: unity
# batches include their sources by absolute path, and ccache can only share
# objects between clones in different folders when the expanded text agrees.
target_compile_options(kavo_options INTERFACE -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 reports std::string concatenation as overlapping memcpy at -O2 and above
  # (a known false positive of -Wrestrict).
  target_compile_options(kavo_options INTERFACE -Wno-restrict)
endif()
if(KAVO_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC flags anonymous-namespace and lambda types inside coroutine frames of
  # any file that is not the main file, which every source of a unity batch is.
  target_compile_options(kavo_options INTERFACE -Wno-subobject-linkage)
endif()
if(KAVO_WERROR)
  target_compile_options(kavo_options INTERFACE -Werror)
endif()
if(KAVO_SANITIZE)
  target_compile_options(kavo_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(kavo_options INTERFACE -fsanitize=address,undefined)
endif()

set(KAVO_PACKAGES_DIR ${CMAKE_SOURCE_DIR}/packages)

# kavo_library(<target> [DIR <dir>] [AREAS <area>...] [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# Collects <dir>/<area>/*.cpp (every area when AREAS is empty, tests/ excluded)
# into a static library whose include root is packages/.
function(kavo_library target)
  cmake_parse_arguments(K "" "DIR" "AREAS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT K_DIR)
    set(K_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  if(K_AREAS)
    foreach(area ${K_AREAS})
      file(GLOB_RECURSE found CONFIGURE_DEPENDS ${K_DIR}/${area}/*.cpp)
      list(APPEND sources ${found})
    endforeach()
  else()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${K_DIR}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/tests/")
  endif()
  if(NOT sources)
    # A package that has no code yet still gives later packages a target to link.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(CONFIGURE OUTPUT ${sources} CONTENT "// no sources yet\n")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${KAVO_PACKAGES_DIR})
  target_link_libraries(${target} PUBLIC ${K_PUBLIC_LIBS} PRIVATE kavo_options ${K_PRIVATE_LIBS})
endfunction()

# kavo_tests(<target> [DIR <dir>] LIBS <libs...>)
# One test program per package from <dir>/*_test.cpp (default: tests/), discovered by CTest.
function(kavo_tests target)
  cmake_parse_arguments(K "" "DIR" "LIBS;SOURCES" ${ARGN})
  if(NOT K_DIR)
    set(K_DIR ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${K_DIR}/*.cpp)
  if(NOT sources AND NOT K_SOURCES)
    return()
  endif()
  add_executable(${target} ${sources} ${K_SOURCES})
  target_include_directories(${target} PRIVATE ${KAVO_PACKAGES_DIR} ${K_DIR})
  target_link_libraries(${target} PRIVATE kavo_options ${K_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# kavo_benchmark(<target> SOURCES ... LIBS ...): built, never run by CTest.
function(kavo_benchmark target)
  cmake_parse_arguments(K "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${target} ${K_SOURCES})
  target_include_directories(${target} PRIVATE ${KAVO_PACKAGES_DIR})
  target_link_libraries(${target} PRIVATE kavo_options ${K_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
