# The readCobol tests load the data-access component from beside the
# application folder: build it first.
file(GLOB DRAVIK_COBOL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(src ${DRAVIK_COBOL_TEST_SOURCES})
  dravik_test_name(test ${src})
  dravik_test_needs(${test} BUILT cobolaccess)
endforeach()
# The example runs through dravik-run and the plug-in.
dravik_test_needs(cobol_test_cobol_example BUILT dravik-run DravikOracle)
# A component with the reader's table and nothing more, for the runs that
# show nothing of it is called beyond that table.
add_library(table_only_component SHARED ${CMAKE_CURRENT_LIST_DIR}/table_only_component/table_only_component.cpp)
set_target_properties(table_only_component PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/cobol-double
  CXX_VISIBILITY_PRESET hidden AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
# The component's own binary conventions, nothing else of it.
target_include_directories(table_only_component PRIVATE ${CMAKE_SOURCE_DIR}/platform/cobol)
# Its path is DRAVIK_TABLE_ONLY_COMPONENT.
dravik_test_needs(cobol_test_cobol_reader_run BUILT table_only_component)
