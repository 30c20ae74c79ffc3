# The installer's tests download with the curl program linked beside the
# application folder.
add_dependencies(widgets_test_components_installer curl_links)
