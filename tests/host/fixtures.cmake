# The repeated runs use the private PostgreSQL and ClickHouse servers of the
# connector tests.
if(TARGET host_test_repeated_runs)
  set_tests_properties(host_test_repeated_runs PROPERTIES FIXTURES_REQUIRED "postgres_server;clickhouse_server"
    RESOURCE_LOCK postgres_server)
  set_property(TEST host_test_repeated_runs APPEND PROPERTY ENVIRONMENT
    "DRAVIK_PG_INFO=${CMAKE_BINARY_DIR}/postgres-test/server.env")
  target_compile_definitions(host_test_repeated_runs PRIVATE
    DRAVIK_CLICKHOUSE_TEST_DIR="${CMAKE_BINARY_DIR}/clickhouse-test")
  add_dependencies(host_test_repeated_runs curl_links)
  if(TARGET libpq_link)
    add_dependencies(host_test_repeated_runs libpq_link)
  endif()
endif()
