# Helpers shared by every component folder.
#
#   sorvan_component([NAME n] [SOURCES ...] [DEPS ...] [PRIVATE_DEPS ...])
#       One library per folder. Sources default to the folder's *.cpp and *.c.
#       The target name is the folder path with '/' replaced by '_'
#       (framework/app -> framework_app) unless NAME is given.
#   sorvan_forbid_links(FORBID ...)
#       The calling folder's component must not reach any of these targets through its DEPS, theirs and
#       so on; checked once every folder is added, failing the configuration with the path found.
#   sorvan_tests([NAME n] [SOURCES ...] [DEPS ...] [LABEL l])
#       One GoogleTest executable for a tests/ folder; sources default to the
#       folder's *.cpp. The ctest label is the mirrored component path.
#   sorvan_bench(NAME n [SOURCES ...] [DEPS ...])  (sources default to the folder's *.cpp)
#   sorvan_fuzz(NAME n SOURCES ... [DEPS ...]), sorvan_fuzz_each(DEPS ...)

set(SORVAN_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
get_filename_component(SORVAN_ROOT ${SORVAN_ROOT} ABSOLUTE)

# Adds, in name order, every direct subfolder of DIR that holds a CMakeLists.txt.
# A folder with its own CMakeLists.txt decides itself about deeper folders;
# one without is looked through.
function(sorvan_add_subdirs dir)
  if(NOT IS_DIRECTORY ${dir})
    return()
  endif()
  if(EXISTS ${dir}/CMakeLists.txt AND NOT dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${dir} ${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(IS_DIRECTORY ${dir}/${child} AND NOT child MATCHES "^\\.")
      sorvan_add_subdirs(${dir}/${child})
    endif()
  endforeach()
endfunction()

function(_sorvan_rel_name out)
  file(RELATIVE_PATH rel ${SORVAN_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  set(${out}_PATH ${rel} PARENT_SCOPE)
  string(REPLACE "/" "_" name ${rel})
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(sorvan_component)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  _sorvan_rel_name(name)
  if(A_NAME)
    set(name ${A_NAME})
  endif()
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  endif()
  if(A_SOURCES)
    if(SORVAN_CHECK_DEPS)
      add_library(${name} SHARED ${A_SOURCES})
      target_link_options(${name} PRIVATE -Wl,--no-undefined)
    else()
      add_library(${name} STATIC ${A_SOURCES})
    endif()
    target_include_directories(${name} PUBLIC ${SORVAN_ROOT} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${SORVAN_ROOT} ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
  set(SORVAN_LAST_TARGET ${name} PARENT_SCOPE)
endfunction()

function(sorvan_forbid_links)
  cmake_parse_arguments(A "" "" "FORBID" ${ARGN})
  _sorvan_rel_name(name)
  # A deferred call reads its arguments' variables when it runs: write the values into it now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _sorvan_check_forbidden_links ${name} ${A_FORBID})")
endfunction()

# The target an alias names, or the name itself.
function(_sorvan_resolve_alias out item)
  set(${out} ${item} PARENT_SCOPE)
  if(TARGET ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(${out} ${aliased} PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Walks the link closure of TARGET breadth first (public and private links alike: a shared library
# loads them all) and stops at the first forbidden target, naming the chain that reaches it.
function(_sorvan_check_forbidden_links target)
  set(forbidden "")
  foreach(item ${ARGN})
    _sorvan_resolve_alias(resolved ${item})
    list(APPEND forbidden ${resolved})
  endforeach()
  set(queue ${target})
  set(seen ${target})
  string(MAKE_C_IDENTIFIER "${target}" key)
  set(_via_${key} ${target})
  while(queue)
    list(POP_FRONT queue current)
    string(MAKE_C_IDENTIFIER "${current}" key)
    set(chain "${_via_${key}}")
    get_target_property(type ${current} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${current} LINK_LIBRARIES)
      get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
      if(interface)
        list(APPEND links ${interface})
      endif()
    endif()
    if(NOT links)
      continue()
    endif()
    foreach(link ${links})
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT TARGET "${link}")
        continue()
      endif()
      _sorvan_resolve_alias(link ${link})
      if(link IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${link})
      if(link IN_LIST forbidden)
        string(REPLACE ";" " -> " shown "${chain};${link}")
        message(FATAL_ERROR "${target} must not link ${link}, but it does: ${shown}")
      endif()
      string(MAKE_C_IDENTIFIER "${link}" key)
      set(_via_${key} "${chain};${link}")
      list(APPEND queue ${link})
    endforeach()
  endwhile()
endfunction()

# sorvan_tests(... THREADED): the suite starts threads; it also carries the label "threads".
# sorvan_tests(... TIMEOUT s): each test's wall-clock guard against a hang (default 300 s).
# sorvan_tests(... LONG_TESTS test s [test s ...]): those tests alone get a longer guard.
function(sorvan_tests)
  cmake_parse_arguments(A "THREADED" "NAME;LABEL;TIMEOUT" "SOURCES;DEPS;LONG_TESTS" ${ARGN})
  _sorvan_rel_name(name)
  string(REGEX REPLACE "^tests/" "" label ${name_PATH})
  if(A_LABEL)
    set(label ${A_LABEL})
  endif()
  if(A_NAME)
    set(name ${A_NAME})
  endif()
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT A_SOURCES)
    return()  # folder prepared, no tests yet
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${SORVAN_ROOT})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock tests_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  # Listing the tests of a sanitized binary on a busy machine can take longer than the 5 s default.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    TEST_LIST ${name}_TESTS
    PROPERTIES LABELS ${label} TIMEOUT ${A_TIMEOUT})
  # The environment is a list, which the discovery's property pass-through
  # would split; set it in an include file that runs after discovery.
  set(env
    "SORVAN_SOURCE_DIR=${SORVAN_ROOT}"
    "SORVAN_BINARY_DIR=${CMAKE_BINARY_DIR}"
    "LSAN_OPTIONS=suppressions=${SORVAN_ROOT}/tests/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=${SORVAN_ROOT}/tests/tsan.supp"
    "SDL_VIDEODRIVER=offscreen"
    "SDL_AUDIODRIVER=dummy")
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_env.cmake)
  set(labels_property "")
  if(A_THREADED)
    set(labels_property " LABELS \"${label};threads\"")
    add_dependencies(threaded-tests ${name})
  endif()
  set(long_guards "")
  list(LENGTH A_LONG_TESTS long_count)
  if(long_count GREATER 0)
    math(EXPR long_last "${long_count} - 1")
    foreach(i RANGE 0 ${long_last} 2)
      math(EXPR j "${i} + 1")
      list(GET A_LONG_TESTS ${i} long_test)
      list(GET A_LONG_TESTS ${j} long_seconds)
      string(APPEND long_guards "  set_tests_properties(${long_test} PROPERTIES TIMEOUT ${long_seconds})\n")
    endforeach()
  endif()
  file(WRITE ${env_file} "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT \"${env}\"${labels_property})\n${long_guards}endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
  set(SORVAN_LAST_TARGET ${name} PARENT_SCOPE)
endfunction()

function(sorvan_bench)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_executable(bench_${A_NAME} ${A_SOURCES})
  target_include_directories(bench_${A_NAME} PRIVATE ${SORVAN_ROOT})
  target_link_libraries(bench_${A_NAME} PRIVATE ${A_DEPS} benchmark::benchmark)
  set_target_properties(bench_${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  add_dependencies(benches bench_${A_NAME})
endfunction()

function(sorvan_fuzz)
  cmake_parse_arguments(A "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(fuzz_${A_NAME} ${A_SOURCES})
  target_include_directories(fuzz_${A_NAME} PRIVATE ${SORVAN_ROOT})
  target_link_libraries(fuzz_${A_NAME} PRIVATE ${A_DEPS})
  target_link_options(fuzz_${A_NAME} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${A_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  add_dependencies(fuzzers fuzz_${A_NAME})
endfunction()

# One fuzz target per *.cpp in the calling folder, named after the file
# (fuzz/app/Utf8.cpp -> fuzz_Utf8), all linking DEPS.
function(sorvan_fuzz_each)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(src ${srcs})
    get_filename_component(stem ${src} NAME_WE)
    sorvan_fuzz(NAME ${stem} SOURCES ${src} DEPS ${A_DEPS})
  endforeach()
endfunction()

# sorvan_write_map(target): the link step also writes the program's map, "<program>.map" beside it, which
# the crash report reads to name code addresses (tools/mapfile).
function(sorvan_write_map target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND sorvan-mapfile $<TARGET_FILE:${target}> $<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.map
    VERBATIM)
  add_dependencies(${target} sorvan-mapfile)
endfunction()
