# Helpers shared by the layers' CMakeLists.

# cadenzo_library(NAME SOURCES... [DEPENDS lib...]): one static library per layer.
function(cadenzo_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# cadenzo_test(NAME SOURCES... [DEPENDS lib...]): a GoogleTest binary whose
# cases are registered with CTest one by one, so that ctest runs them in parallel.
function(cadenzo_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock GTest::gtest_main)
  # The tests find the source tree (fixtures) and the built programs through
  # these variables; they are set by running each test under env, which also
  # covers the discovery run.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "/usr/bin/env;CADENZO_SOURCE_DIR=${CMAKE_SOURCE_DIR};CADENZO_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# cadenzo_layer(NAME [DEPENDS lib...]): the static library of a layer, made of
# every .cpp below the layer's folder. New files are picked up at the next build.
function(cadenzo_layer name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// This layer has no sources yet.\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
endfunction()

# cadenzo_layer_tests(LAYER [DEPENDS lib...]): one test binary per *_test.cpp in
# the current folder, named after it; .cpp files in support/ form a helper
# library (fault-injection kit, headless screen) that other layers' tests reuse
# as cadenzo_<LAYER>_testkit.
function(cadenzo_layer_tests layer)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(deps ${ARG_DEPENDS})
  file(GLOB_RECURSE kit CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp)
  if(kit)
    add_library(cadenzo_${layer}_testkit STATIC ${kit})
    target_link_libraries(cadenzo_${layer}_testkit PUBLIC ${ARG_DEPENDS} GTest::gtest GTest::gmock)
    list(APPEND deps cadenzo_${layer}_testkit)
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    cadenzo_test(${layer}_${base} SOURCES ${src} DEPENDS ${deps})
  endforeach()
endfunction()
