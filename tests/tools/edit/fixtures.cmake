# The editing window of dravik-run is driven in-process by its tests: they
# link the program's code, and the window's actions come from the plug-in
# module beside the program.
file(GLOB DRAVIK_RUN_EDIT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(src ${DRAVIK_RUN_EDIT_TESTS})
  dravik_test_name(test ${src})
  dravik_test_needs(${test} LINKED dravikeditwindow)
  # The saved document is read back by the program itself.
  dravik_test_needs(${test} BUILT dravik-run)
endforeach()

# Runs against the private PostgreSQL server of the PostgreSQL tests, with
# libpq in the application folder.
if(TEST tools_edit_test_dravik_run_edit_postgres)
  set_tests_properties(tools_edit_test_dravik_run_edit_postgres PROPERTIES
    FIXTURES_REQUIRED postgres_server RESOURCE_LOCK postgres_server)
  set_property(TEST tools_edit_test_dravik_run_edit_postgres APPEND PROPERTY ENVIRONMENT
    "DRAVIK_PG_INFO=${DRAVIK_PG_INFO}")
  dravik_test_needs(tools_edit_test_dravik_run_edit_postgres BUILT libpq_link)
endif()

# A writer behind a proxy that holds the private ClickHouse server's answers
# back, with curl beside the application folder.
if(TEST tools_edit_test_dravik_run_edit_second_stop)
  set_tests_properties(tools_edit_test_dravik_run_edit_second_stop PROPERTIES FIXTURES_REQUIRED clickhouse_server)
  dravik_test_needs(tools_edit_test_dravik_run_edit_second_stop BUILT curl_links)
endif()
