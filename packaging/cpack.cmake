# Debian packages (cpack -G DEB in the build folder):
#   dravik              the plug-in, dravik-run, the COBOL component, the man
#                       page and the examples; libpq, libcurl and curl come
#                       from Debian's packages
#   dravik-oci-standin  the OCI client stand-in over SQLite, a test double: a
#                       user of a real Oracle client puts that client's
#                       libclntsh.so into <prefix>/lib/dravik/oracle-client,
#                       which no package has files in and which the actions
#                       look in first, so the main package only suggests this
#                       one
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dravik)
set(CPACK_PACKAGE_VERSION ${DRAVIK_VERSION})
set(CPACK_PACKAGE_VENDOR "Dravik connector team")
set(CPACK_PACKAGE_CONTACT "Dravik connector team <team@dravik.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL dravik ocistandin)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_DRAVIK_PACKAGE_NAME dravik)
set(CPACK_COMPONENT_DRAVIK_DESCRIPTION "connector actions of the Dravik ETL application
Seven actions that move tables between Dravik and outside stores: Oracle
through OCI, PostgreSQL through libpq, ClickHouse over HTTP, and COBOL data
files, each with its editor, and dravik-run, a command-line host that runs
and edits saved documents.")
# Loaded at run time, so not found by the shared-library scan.
set(CPACK_DEBIAN_DRAVIK_PACKAGE_DEPENDS "libpq5, libcurl4, curl")
set(CPACK_DEBIAN_DRAVIK_PACKAGE_SUGGESTS "dravik-oci-standin")

set(CPACK_DEBIAN_OCISTANDIN_PACKAGE_NAME dravik-oci-standin)
set(CPACK_COMPONENT_OCISTANDIN_DESCRIPTION "OCI client stand-in over SQLite for dravik
A client library with the Oracle Call Interface over SQLite databases, for
trying and testing the Oracle actions of dravik without an Oracle server.
It is a test double: a real Oracle client's libclntsh.so goes into
/usr/lib/dravik/oracle-client (or where DRAVIK_ORACLE_CLIENT names), which
the actions look in before the stand-in and no package touches.")
set(CPACK_DEBIAN_OCISTANDIN_PACKAGE_DEPENDS "dravik (= ${DRAVIK_VERSION})")
include(CPack)
