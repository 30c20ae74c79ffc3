# The dravik-run tests run the built program (and through it the plug-in).
file(GLOB DRAVIK_RUN_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_dravik_run*.cpp)
foreach(src ${DRAVIK_RUN_TESTS})
  get_filename_component(name ${src} NAME_WE)
  if(TARGET tools_${name} AND TARGET dravik-run)
    add_dependencies(tools_${name} dravik-run)
  endif()
endforeach()

# The PostgreSQL runs need the private server of the PostgreSQL tests and
# libpq in the application folder.
if(TARGET tools_test_dravik_run_postgres)
  set_tests_properties(tools_test_dravik_run_postgres PROPERTIES FIXTURES_REQUIRED postgres_server)
  if(DEFINED DRAVIK_PG_INFO)
    set_property(TEST tools_test_dravik_run_postgres APPEND PROPERTY ENVIRONMENT "DRAVIK_PG_INFO=${DRAVIK_PG_INFO}")
  endif()
  if(TARGET libpq_link)
    add_dependencies(tools_test_dravik_run_postgres libpq_link)
  endif()
endif()

# The ClickHouse runs need the private server of the ClickHouse tests, and
# libcurl and the curl program linked beside the program.
if(TARGET tools_test_dravik_run_clickhouse)
  set_tests_properties(tools_test_dravik_run_clickhouse PROPERTIES FIXTURES_REQUIRED clickhouse_server)
  if(DEFINED DRAVIK_CLICKHOUSE_TEST_DIR)
    target_compile_definitions(tools_test_dravik_run_clickhouse PRIVATE
      DRAVIK_CLICKHOUSE_TEST_DIR="${DRAVIK_CLICKHOUSE_TEST_DIR}")
  endif()
  if(TARGET curl_links)
    add_dependencies(tools_test_dravik_run_clickhouse curl_links)
  endif()
endif()

# Runs against all three servers: the private PostgreSQL and ClickHouse
# servers and the OCI stand-in.
foreach(test tools_test_dravik_run_writer_abandon tools_test_dravik_run_locale)
  if(TARGET ${test})
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "postgres_server;clickhouse_server")
    if(DEFINED DRAVIK_PG_INFO)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "DRAVIK_PG_INFO=${DRAVIK_PG_INFO}")
    endif()
    if(DEFINED DRAVIK_CLICKHOUSE_TEST_DIR)
      target_compile_definitions(${test} PRIVATE DRAVIK_CLICKHOUSE_TEST_DIR="${DRAVIK_CLICKHOUSE_TEST_DIR}")
    endif()
    foreach(dependency libpq_link curl_links clntsh cobolaccess)
      if(TARGET ${dependency})
        add_dependencies(${test} ${dependency})
      endif()
    endforeach()
  endif()
endforeach()
