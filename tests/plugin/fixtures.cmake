# The plug-in tests load the built module from the application folder.
dravik_test_needs(plugin_test_plugin_registry BUILT DravikOracle)
# The unknown-variable runs reach every action's target: the OCI stand-in,
# the private PostgreSQL server, a scripted HTTP server through curl, and the
# COBOL component.
if(TEST plugin_test_unknown_variables)
  set_tests_properties(plugin_test_unknown_variables PROPERTIES FIXTURES_REQUIRED postgres_server
    RESOURCE_LOCK postgres_server)
  set_property(TEST plugin_test_unknown_variables APPEND PROPERTY ENVIRONMENT
    "DRAVIK_PG_INFO=${DRAVIK_PG_INFO}")
  dravik_test_needs(plugin_test_unknown_variables BUILT curl_links cobolaccess clntsh libpq_link)
endif()
# The unknown-variable runs and the round trips make the actions as the
# module does, through its registry.
foreach(test plugin_test_unknown_variables plugin_test_document_round_trip)
  if(TEST ${test})
    dravik_test_needs(${test} LINKED dravikregistry)
  endif()
endforeach()
