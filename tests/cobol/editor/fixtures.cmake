# The FDD dialog tries record descriptions through the data-access component.
file(GLOB DRAVIK_COBOL_EDITOR_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(src ${DRAVIK_COBOL_EDITOR_TEST_SOURCES})
  dravik_test_name(test ${src})
  dravik_test_needs(${test} BUILT cobolaccess)
endforeach()
