# Helpers shared by every folder's CMakeLists.txt.

# The fuzz build (REMIT_FUZZ): every library is instrumented for libFuzzer's coverage, so that the
# harnesses of tests/fuzz/ see into the code they call, and built under AddressSanitizer and
# UndefinedBehaviorSanitizer as REMIT_SANITIZE=address,undefined builds it, unless REMIT_SANITIZE
# names sanitizers of its own. Only the harnesses link libFuzzer.
if(REMIT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "REMIT_FUZZ needs clang: configure with CC=clang CXX=clang++ (as scripts/fuzz does)")
  endif()
  if(NOT REMIT_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all
                        -fno-sanitize=vptr)
    add_link_options(-fsanitize=address,undefined)
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
  if(CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15)
    # Debian 12's clang cannot build libstdc++'s std::source_location, which the error trace uses.
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-include${PROJECT_SOURCE_DIR}/tests/fuzz/source_location_clang14.h>)
  endif()
endif()

# remit_library(NAME SOURCES ... [DEPS ...]): one static library per source folder.
function(remit_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# remit_test(NAME SOURCES ... [DEPS ...] [LABELS ...] [FIXTURES ...]): a QtTest executable run by CTest.
function(remit_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;LABELS;FIXTURES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_DEPS})
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;REMIT_SOURCE_DIR=${PROJECT_SOURCE_DIR};REMIT_BIN_DIR=${CMAKE_RUNTIME_OUTPUT_DIRECTORY}"
    TIMEOUT ${ARG_TIMEOUT})
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
  if(ARG_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
endfunction()

# remit_bench(NAME SOURCES ... [DEPS ...]): a benchmark executable; scripts/bench runs every one.
function(remit_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/bench)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY REMIT_BENCHMARKS ${name})
endfunction()
