# The installer's tests download with the curl program linked beside the
# application folder. They test the Oracle client as the loader does: with
# the OCI stand-in, and with a client that lacks an entry point (in
# DRAVIK_PARTIAL_OCI_DIR).
dravik_test_needs(widgets_test_components_installer BUILT curl_links clntsh partial_oci_client)
