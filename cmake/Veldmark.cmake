# Include roots. Every include is written from the tree's root ("client/shell/MainFrame.h"),
# but no target sees the whole tree: each library has a folder in the build tree that
# mirrors only its own headers at their tree path (a link per header, since a library's
# folder may hold another library's folder), and that folder is its PUBLIC include
# directory. A file that includes a header of a library its target does not declare
# (directly or through the declared libraries) does not compile.

# veldmark_include_root(name DIR dir [RECURSE] [OUT var]): mirrors the headers of dir
# (with RECURSE, of its sub-folders too) into the include root of name; var receives
# the root.
function(veldmark_include_root name)
  cmake_parse_arguments(ARG "RECURSE" "DIR;OUT" "" ${ARGN})
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  # Made anew at each configuration, so a removed header is gone from it.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root})
  if(ARG_RECURSE)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${ARG_DIR}/*.h)
  else()
    file(GLOB headers CONFIGURE_DEPENDS ${ARG_DIR}/*.h)
  endif()
  foreach(header IN LISTS headers)
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${header})
    get_filename_component(folder ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${header} ${root}/${rel} SYMBOLIC)
  endforeach()
  if(ARG_OUT)
    set(${ARG_OUT} ${root} PARENT_SCOPE)
  endif()
endfunction()

# veldmark_library(name DIR dir DEPS ...): a static library of every source in dir,
# which sees its own headers and those of DEPS (and of their DEPS).
function(veldmark_library name)
  cmake_parse_arguments(ARG "" "DIR" "DEPS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS
    ${ARG_DIR}/*.cpp ${ARG_DIR}/*.h ${ARG_DIR}/*.ui ${ARG_DIR}/*.qrc)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${srcs})
  veldmark_include_root(${name} DIR ${ARG_DIR} OUT root)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# veldmark_test(name LIBRARY lib SOURCES ... DEPS ... [LABELS ...] [E2E] [SHUFFLED_SHARDS n]): one GoogleTest
# executable, each case its own CTest test, and the whole executable shuffled as the
# test <name>.shuffled (label shuffled only). Every case carries the label of the library
# it tests (LIBRARY) and any LABELS; E2E cases run the real Veldmark2 program and carry
# the label e2e. Cases of a suite whose name ends in "Pictures" are kept for the
# pictures they write for a person to look at: they carry the label pictures as well.
function(veldmark_test name)
  cmake_parse_arguments(ARG "E2E" "LIBRARY;SHUFFLED_SHARDS" "SOURCES;DEPS;LABELS" ${ARGN})
  set(labels ${ARG_LIBRARY} ${ARG_LABELS})
  if(NOT labels)
    message(FATAL_ERROR "veldmark_test(${name}): name the library it tests (LIBRARY) or its LABELS")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  target_link_libraries(${name} PRIVATE veldmark_test_main ${ARG_DEPS} GTest::gtest GTest::gmock)
  add_dependencies(${name} locale_dbs qt_supplement)
  if(ARG_E2E)
    list(APPEND labels e2e)
    target_link_libraries(${name} PRIVATE test_e2e)
    add_dependencies(${name} Veldmark2)
  endif()
  # Parameterised cases keep the names their generators give, not their printed values.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "-*Pictures.*" TEST_LIST ${name}_others)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "*Pictures.*" TEST_LIST ${name}_pictures)
  # Labels are set once the discovered tests are known: a list of labels does not
  # survive the way to the discovery script.
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${script}
    "if(${name}_others)\n  set_tests_properties(\${${name}_others} PROPERTIES LABELS \"${labels}\")\nendif()\n"
    "if(${name}_pictures)\n  set_tests_properties(\${${name}_pictures} PROPERTIES LABELS \"${labels};pictures\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  # The whole executable once more, its cases in a random order, so state one case
  # leaves behind for another shows (one case per process hides it). GoogleTest
  # prints the seed; --gtest_random_seed=<seed> repeats the order.
  # An executable whose cases together take long on a busy machine runs so in shards
  # (SHUFFLED_SHARDS: GoogleTest's own, each case in one of them), each shuffled, so that
  # every run stays far from its time-out: <name>.shuffled.1 of n, and so on.
  if(NOT ARG_SHUFFLED_SHARDS OR ARG_SHUFFLED_SHARDS LESS 2)
    add_test(NAME ${name}.shuffled COMMAND ${name} --gtest_shuffle)
    # Started first: each runs as long as many cases together.
    set_tests_properties(${name}.shuffled PROPERTIES LABELS shuffled TIMEOUT 1800 COST 10000)
  else()
    math(EXPR last "${ARG_SHUFFLED_SHARDS} - 1")
    foreach(shard RANGE ${last})
      math(EXPR number "${shard} + 1")
      set(test ${name}.shuffled.${number}of${ARG_SHUFFLED_SHARDS})
      add_test(NAME ${test} COMMAND ${name} --gtest_shuffle)
      set_tests_properties(${test} PROPERTIES LABELS shuffled TIMEOUT 1800 COST 10000
        ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHUFFLED_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  endif()
endfunction()

# Adds every sub-folder of the current folder that has a CMakeLists.txt.
function(veldmark_add_subfolders)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(entry ${entries})
    if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt)
      add_subdirectory(${entry})
    endif()
  endforeach()
endfunction()
