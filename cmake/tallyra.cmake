# tallyra_library(NAME DEPS...): one static library from every .cpp file of the
# calling folder, linked to the given libraries.
function(tallyra_library name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    # A folder whose modules are not written yet still gives a library, so that
    # the chain of runtime libraries stays the same.
    set(sources ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# tallyra_test(NAME DEPS...): one GoogleTest executable from every .cpp file of
# the calling folder, its cases registered with CTest.
function(tallyra_test name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_options(${name} PRIVATE -fexceptions)
  tallyra_contain_gcc12_restrict(${name})
  target_compile_definitions(${name} PRIVATE TALLYRA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                              TALLYRA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 600)
endfunction()

# tallyra_contain_gcc12_restrict(TARGET): GCC 12 at -O2/-O3 reports a false -Wrestrict inside
# libstdc++'s inline string code for «"text" + std::string» (GCC bug 105651), which tests and
# benchmarks write often. It is switched off for those programs only; the product code keeps every
# warning as an error (and avoids the pattern where it would trip).
function(tallyra_contain_gcc12_restrict target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()
