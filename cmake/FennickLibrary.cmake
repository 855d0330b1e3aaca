# One static library a source folder. Sources are found by globbing, so adding a
# file needs no edit here. DEPS names the layers above that this one may use.
function(fennick_library name)
  cmake_parse_arguments(A "QT" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS} ${A_LIBS})
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON AUTOUIC OFF)
  endif()
endfunction()

# One test program a test folder, every TEST in it registered with CTest.
function(fennick_test_folder name dir)
  cmake_parse_arguments(A "QT" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock fennick_testsupport)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # The discovered tests receive only the first variable of a list-valued
  # ENVIRONMENT, so the folders are compiled into the test support library;
  # the names stay macros, and no test object holds a path of its checkout.
  target_compile_definitions(${name} PRIVATE "FENNICK_TEST_SOURCE_DIR=::fennick::test::SourceDir()"
                                             "FENNICK_TEST_BIN_DIR=::fennick::test::BinDir()")
  target_compile_options(${name} PRIVATE -include support/test_paths.h)
  if(A_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE fennick_qttestmain)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(TARGET fennick_tsan_clone)
    target_link_libraries(${name} PRIVATE fennick_tsan_clone)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;FENNICK_SOURCE_DIR=${PROJECT_SOURCE_DIR};FENNICK_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
    DISCOVERY_TIMEOUT 60)
endfunction()
