# The man page dravik-run(1), made from the program's own --help text
# (tools/man/make_man_page.cmake), and the packages' changelog, both
# compressed as Debian wants them.
# The version the packages carry and dravik-run --version prints.
set(DRAVIK_VERSION ${PROJECT_VERSION})
set(DRAVIK_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(DRAVIK_MAN_PAGE_GZ ${DRAVIK_MAN_DIR}/dravik-run.1.gz)
set(DRAVIK_CHANGELOG_GZ ${DRAVIK_MAN_DIR}/changelog.gz)
add_custom_command(OUTPUT ${DRAVIK_MAN_PAGE_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DRAVIK_MAN_DIR}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:dravik-run>
          -DTEMPLATE=${CMAKE_SOURCE_DIR}/tools/man/dravik-run.1.in -DOUT=${DRAVIK_MAN_PAGE_GZ}
          -DVERSION=${DRAVIK_VERSION} -DAPP_DIR=/usr/lib/dravik -DDOC_DIR=/usr/share/doc/dravik
          -P ${CMAKE_SOURCE_DIR}/tools/man/make_man_page.cmake
  DEPENDS dravik-run ${CMAKE_SOURCE_DIR}/tools/man/dravik-run.1.in ${CMAKE_SOURCE_DIR}/tools/man/make_man_page.cmake
  COMMENT "Making the man page of dravik-run from its --help text"
  VERBATIM)
add_custom_command(OUTPUT ${DRAVIK_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${DRAVIK_MAN_DIR}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${DRAVIK_CHANGELOG_GZ}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
add_custom_target(man_page ALL DEPENDS ${DRAVIK_MAN_PAGE_GZ} ${DRAVIK_CHANGELOG_GZ})
