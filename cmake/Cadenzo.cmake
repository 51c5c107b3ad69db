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
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "CADENZO_SOURCE_DIR=${CMAKE_SOURCE_DIR};CADENZO_BIN_DIR=${CMAKE_BINARY_DIR}/bin")
endfunction()
