# The component's record reading, linked from its sources: a test puts a
# failing read in place of read(2).
file(GLOB DRAVIK_COBOL_ACCESS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/cobol/*.cpp)
list(FILTER DRAVIK_COBOL_ACCESS_SOURCES EXCLUDE REGEX "/(entry|objects|error_text)\\.cpp$")
add_library(cobol_access_sources STATIC ${DRAVIK_COBOL_ACCESS_SOURCES})
set_property(TARGET cobol_access_sources PROPERTY INCLUDE_DIRECTORIES ${CMAKE_SOURCE_DIR}/platform/cobol)
set_target_properties(cobol_access_sources PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
dravik_test_needs(platform_cobol_test_record_file_reads LINKED cobol_access_sources)

# The copybook tests run readCobol, which loads the data-access component
# from beside the application folder: build it first.
file(GLOB DRAVIK_COPYBOOK_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(src ${DRAVIK_COPYBOOK_TESTS})
  dravik_test_name(test ${src})
  dravik_test_needs(${test} BUILT cobolaccess)
endforeach()
