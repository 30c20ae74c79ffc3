# The Debian packages: built from this build with cpack, checked with lintian,
# unpacked into an empty root and run there (the test starts its own servers
# through the demo).
add_test(NAME packaging_packages
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/packages_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
set_tests_properties(packaging_packages PROPERTIES TIMEOUT 600 RESOURCE_LOCK install_manifest)

# cmake --install into an empty prefix: every file and link in the manifest.
add_test(NAME packaging_install_manifest
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/install_manifest_test.sh ${CMAKE_BINARY_DIR})
set_tests_properties(packaging_install_manifest PROPERTIES TIMEOUT 300 RESOURCE_LOCK install_manifest)
