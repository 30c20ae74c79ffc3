# The readCobol tests load the data-access component from beside the
# application folder: build it first.
file(GLOB DRAVIK_COBOL_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(src ${DRAVIK_COBOL_TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  add_dependencies(cobol_${name} cobolaccess)
endforeach()
# The example runs through dravik-run and the plug-in.
if(TARGET dravik-run)
  add_dependencies(cobol_test_cobol_example dravik-run DravikOracle)
endif()
