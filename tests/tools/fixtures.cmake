# The dravik-run tests run the built program (and through it the plug-in).
file(GLOB DRAVIK_RUN_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_dravik_run*.cpp)
foreach(src ${DRAVIK_RUN_TESTS})
  dravik_test_name(test ${src})
  dravik_test_needs(${test} BUILT dravik-run)
endforeach()

# The PostgreSQL runs need the private server of the PostgreSQL tests and
# libpq in the application folder.
if(TEST tools_test_dravik_run_postgres)
  set_tests_properties(tools_test_dravik_run_postgres PROPERTIES FIXTURES_REQUIRED postgres_server)
  set_property(TEST tools_test_dravik_run_postgres APPEND PROPERTY ENVIRONMENT "DRAVIK_PG_INFO=${DRAVIK_PG_INFO}")
  dravik_test_needs(tools_test_dravik_run_postgres BUILT libpq_link)
endif()

# The ClickHouse runs need the private server of the ClickHouse tests, and
# libcurl and the curl program linked beside the program.
if(TEST tools_test_dravik_run_clickhouse)
  set_tests_properties(tools_test_dravik_run_clickhouse PROPERTIES FIXTURES_REQUIRED clickhouse_server)
  dravik_test_needs(tools_test_dravik_run_clickhouse BUILT curl_links)
endif()

# Runs against all three servers: the private PostgreSQL and ClickHouse
# servers and the OCI stand-in.
foreach(test tools_test_dravik_run_writer_abandon tools_test_dravik_run_locale)
  if(TEST ${test})
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "postgres_server;clickhouse_server")
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "DRAVIK_PG_INFO=${DRAVIK_PG_INFO}")
    dravik_test_needs(${test} BUILT libpq_link curl_links clntsh cobolaccess)
  endif()
endforeach()

# Two-action documents against the private PostgreSQL server, from the
# command line and through the editing window's run.
if(TEST tools_test_dravik_run_expansion_order)
  set_tests_properties(tools_test_dravik_run_expansion_order PROPERTIES FIXTURES_REQUIRED postgres_server)
  set_property(TEST tools_test_dravik_run_expansion_order APPEND PROPERTY ENVIRONMENT "DRAVIK_PG_INFO=${DRAVIK_PG_INFO}")
  dravik_test_needs(tools_test_dravik_run_expansion_order BUILT libpq_link curl_links clntsh cobolaccess DravikOracle LINKED dravikrun)
endif()

# A second signal while upsertClickHouse waits for an answer held back by a
# proxy in front of the private ClickHouse server.
if(TEST tools_test_dravik_run_second_signal)
  set_tests_properties(tools_test_dravik_run_second_signal PROPERTIES FIXTURES_REQUIRED clickhouse_server)
  dravik_test_needs(tools_test_dravik_run_second_signal BUILT curl_links LINKED dravikrun)
endif()

# Stored passwords of every action with one: the private PostgreSQL server
# (with PGPASSWORD in the environment) and the OCI stand-in.
if(TEST tools_test_dravik_run_passwords)
  set_tests_properties(tools_test_dravik_run_passwords PROPERTIES FIXTURES_REQUIRED postgres_server)
  set_property(TEST tools_test_dravik_run_passwords APPEND PROPERTY ENVIRONMENT "DRAVIK_PG_INFO=${DRAVIK_PG_INFO}")
  dravik_test_needs(tools_test_dravik_run_passwords BUILT libpq_link curl_links clntsh)
endif()
