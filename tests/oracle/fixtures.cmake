# The Oracle tests run against the OCI stand-in, built as
# <build>/oracle/libclntsh.so beside the application folder, and one test
# loads a client library that lacks an entry point (in DRAVIK_PARTIAL_OCI_DIR).
add_library(partial_oci_client SHARED ${CMAKE_CURRENT_LIST_DIR}/partial_client/partial_oci.c)
set_target_properties(partial_oci_client PROPERTIES OUTPUT_NAME clntsh LIBRARY_OUTPUT_DIRECTORY ${DRAVIK_PARTIAL_OCI_DIR})
file(GLOB DRAVIK_ORACLE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reader/test_*.cpp ${CMAKE_CURRENT_LIST_DIR}/writer/test_*.cpp)
foreach(src ${DRAVIK_ORACLE_TEST_SOURCES})
  dravik_test_name(test ${src})
  dravik_test_needs(${test} BUILT partial_oci_client clntsh)
endforeach()
