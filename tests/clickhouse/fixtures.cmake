# A private ClickHouse server for the tests that need one (test_server_*.cpp):
# started before them, its address written to
# DRAVIK_CLICKHOUSE_TEST_DIR/server.env, stopped after them.
add_test(NAME clickhouse_server_start
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/clickhouse-start.sh ${DRAVIK_CLICKHOUSE_TEST_DIR})
add_test(NAME clickhouse_server_stop
  COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/clickhouse-stop.sh ${DRAVIK_CLICKHOUSE_TEST_DIR})
set_tests_properties(clickhouse_server_start PROPERTIES FIXTURES_SETUP clickhouse_server TIMEOUT 60)
set_tests_properties(clickhouse_server_stop PROPERTIES FIXTURES_CLEANUP clickhouse_server TIMEOUT 60)

file(GLOB CLICKHOUSE_SERVER_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_server_*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reader/test_server_*.cpp ${CMAKE_CURRENT_LIST_DIR}/writer/test_server_*.cpp)
foreach(src ${CLICKHOUSE_SERVER_TESTS})
  dravik_test_name(test ${src})
  set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED clickhouse_server)
endforeach()

# The actions find libcurl and the curl program through the build's links.
file(GLOB CLICKHOUSE_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reader/test_*.cpp ${CMAKE_CURRENT_LIST_DIR}/writer/test_*.cpp)
foreach(src ${CLICKHOUSE_TESTS})
  dravik_test_name(test ${src})
  dravik_test_needs(${test} BUILT curl_links)
endforeach()
