# The plug-in tests load the built module from the application folder.
if(TARGET plugin_test_plugin_registry)
  add_dependencies(plugin_test_plugin_registry DravikOracle)
endif()
