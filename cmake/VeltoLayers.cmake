# A layer is one static library built from every source below its folder.
# Its include root holds links to itself and to the layers beneath it only,
# so that an include pointing upwards fails to compile.
function(velto_layer name)
  set(root ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${root})
  foreach(allowed ${name} ${ARGN})
    if(NOT EXISTS ${root}/${allowed})
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${allowed} ${root}/${allowed} SYMBOLIC)
    endif()
  endforeach()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${name}/*.cpp)
  if(name STREQUAL "platform")
    # The Qt half of the host layer is a target of its own.
    list(FILTER sources EXCLUDE REGEX "/platform/host/qt/")
  endif()
  if(name STREQUAL "app")
    # The program's entry is the executable's own (CMakeLists.txt).
    list(FILTER sources EXCLUDE REGEX "/app/main.cpp$")
  endif()
  # What the resource compiler writes for this layer (cmake/VeltoResources.cmake).
  list(APPEND sources ${velto_${name}_generated})
  if(sources)
    add_library(velto_${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(velto_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(velto_${name} ${scope} ${root} ${velto_${name}_generated_root})
  foreach(below ${ARGN})
    target_link_libraries(velto_${name} ${scope} velto_${below})
  endforeach()
endfunction()

# A test program for one layer: every test source below tests/<layer>/.
function(velto_layer_tests name)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${name}/*.cpp)
  # Tests that need Qt or a display are programs of their own.
  list(FILTER sources EXCLUDE REGEX "/tests/platform/host_(qt|probe)/|/tests/(ui|app)/[a-z_]+_qt/")
  if(NOT sources)
    return()
  endif()
  add_executable(velto_tests_${name} ${sources})
  target_link_libraries(velto_tests_${name} PRIVATE velto_${name} ${ARGN} GTest::gtest GTest::gtest_main)
  target_include_directories(velto_tests_${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  gtest_discover_tests(velto_tests_${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# A benchmark: tests/bench/NAME.cpp becomes build/bin/velto-bench-NAME.
function(velto_bench name)
  add_executable(velto-bench-${name} ${CMAKE_SOURCE_DIR}/tests/bench/${name}.cpp)
  target_link_libraries(velto-bench-${name} PRIVATE ${ARGN})
  target_include_directories(velto-bench-${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
endfunction()
