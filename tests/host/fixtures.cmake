# The repeated runs use the private PostgreSQL and ClickHouse servers of the
# connector tests.
if(TEST host_test_repeated_runs)
  set_tests_properties(host_test_repeated_runs PROPERTIES FIXTURES_REQUIRED "postgres_server;clickhouse_server"
    RESOURCE_LOCK postgres_server)
  set_property(TEST host_test_repeated_runs APPEND PROPERTY ENVIRONMENT "DRAVIK_PG_INFO=${DRAVIK_PG_INFO}")
  dravik_test_needs(host_test_repeated_runs BUILT curl_links libpq_link)
endif()
