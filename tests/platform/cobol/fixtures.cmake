# The copybook tests run readCobol, which loads the data-access component
# from beside the application folder: build it first.
file(GLOB DRAVIK_COPYBOOK_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(src ${DRAVIK_COPYBOOK_TESTS})
  dravik_test_name(test ${src})
  dravik_test_needs(${test} BUILT cobolaccess)
endforeach()
