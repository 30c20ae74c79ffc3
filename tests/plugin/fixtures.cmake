# The plug-in tests load the built module from the application folder.
if(TARGET plugin_test_plugin_registry)
  add_dependencies(plugin_test_plugin_registry DravikOracle)
endif()
# The unknown-variable runs reach every action's target: the OCI stand-in,
# the private PostgreSQL server, a scripted HTTP server through curl, and the
# COBOL component.
if(TARGET plugin_test_unknown_variables)
  set_tests_properties(plugin_test_unknown_variables PROPERTIES FIXTURES_REQUIRED postgres_server
    RESOURCE_LOCK postgres_server)
  set_property(TEST plugin_test_unknown_variables APPEND PROPERTY ENVIRONMENT
    "DRAVIK_PG_INFO=${CMAKE_BINARY_DIR}/postgres-test/server.env")
  # The registry the module makes its actions from.
  target_sources(plugin_test_unknown_variables PRIVATE ${CMAKE_SOURCE_DIR}/plugin/action_registry.cpp)
  add_dependencies(plugin_test_unknown_variables curl_links cobolaccess)
  foreach(target clntsh libpq_link)
    if(TARGET ${target})
      add_dependencies(plugin_test_unknown_variables ${target})
    endif()
  endforeach()
endif()
# The round trips make the actions as the module does.
if(TARGET plugin_test_document_round_trip)
  target_sources(plugin_test_document_round_trip PRIVATE ${CMAKE_SOURCE_DIR}/plugin/action_registry.cpp)
endif()
