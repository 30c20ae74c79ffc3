# A private PostgreSQL server for the PostgreSQL tests: started once before
# them and stopped after them. Its connection details go to a file in the
# build tree (DRAVIK_PG_INFO) that the tests read.
add_test(NAME postgres_server_start COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/pg-start.sh ${DRAVIK_PG_INFO})
set_tests_properties(postgres_server_start PROPERTIES FIXTURES_SETUP postgres_server TIMEOUT 180)
add_test(NAME postgres_server_stop COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/pg-stop.sh ${DRAVIK_PG_INFO})
set_tests_properties(postgres_server_stop PROPERTIES FIXTURES_CLEANUP postgres_server TIMEOUT 120)

# Tests that need no server.
set(DRAVIK_PG_OFFLINE_TESTS postgres_test_postgres_settings postgres_test_libpq_loader postgres_reader_test_number_parsers
  postgres_reader_test_value_decoders postgres_reader_test_copy_rows postgres_reader_test_statement_end)

# The tests of the connector's root, reader/ and writer/ (the editor tests
# need no server), each named after its folder as tests/CMakeLists.txt does.
file(GLOB DRAVIK_PG_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reader/test_*.cpp ${CMAKE_CURRENT_LIST_DIR}/writer/test_*.cpp)
foreach(src ${DRAVIK_PG_TEST_SOURCES})
  dravik_test_name(test ${src})
  if(NOT test IN_LIST DRAVIK_PG_OFFLINE_TESTS)
    # One server for all: its tests take turns, so that statement logs and
    # sessions of one test are not mixed with another's.
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED postgres_server RESOURCE_LOCK postgres_server)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "DRAVIK_PG_INFO=${DRAVIK_PG_INFO}")
  endif()
endforeach()

# The memory and output-file tests run the reader through dravik-run.
dravik_test_needs(postgres_reader_test_postgres_reader_memory BUILT dravik-run)
dravik_test_needs(postgres_reader_test_postgres_reader_output_file BUILT dravik-run)
