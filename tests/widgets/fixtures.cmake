# The installer's tests download with the curl program linked beside the
# application folder.
add_dependencies(widgets_test_components_installer curl_links)
# The installer tests the Oracle client as the loader does: with the OCI
# stand-in, and with a client that lacks an entry point.
if(TARGET clntsh)
  add_dependencies(widgets_test_components_installer clntsh)
endif()
add_dependencies(widgets_test_components_installer partial_oci_client)
target_compile_definitions(widgets_test_components_installer PRIVATE DRAVIK_PARTIAL_OCI_DIR="${DRAVIK_PARTIAL_OCI_DIR}")
