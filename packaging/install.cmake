# Install rules: an application folder in the layout the actions look for,
#   <prefix>/lib/dravik/bin/     dravik-run, the plug-in, the host library,
#                                links to the system's libpq and libcurl
#   <prefix>/lib/dravik/cobol/   the COBOL data-access component
#   <prefix>/lib/dravik/curl/    a link to the system's curl program
#   <prefix>/lib/dravik/oracle/  the OCI stand-in (component ocistandin)
# with <prefix>/bin/dravik-run a link into it, the man page, the examples and
# the user guide (docs/). Every file and link is in install_manifest.txt.
# Components: "dravik" (everything but the stand-in) and "ocistandin".
include(GNUInstallDirs)

set(DRAVIK_INSTALL_APP lib/dravik)
set(DRAVIK_INSTALL_BIN ${DRAVIK_INSTALL_APP}/bin)
set(DRAVIK_INSTALL_DOC ${CMAKE_INSTALL_DATAROOTDIR}/doc/dravik)

# Programs and libraries of the application folder find each other there.
foreach(target dravik-run dravikcore DravikOracle)
  if(TARGET ${target})
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()
endforeach()

install(TARGETS dravik-run dravikcore DravikOracle
  RUNTIME DESTINATION ${DRAVIK_INSTALL_BIN} COMPONENT dravik
  LIBRARY DESTINATION ${DRAVIK_INSTALL_BIN} COMPONENT dravik NAMELINK_SKIP)
install(TARGETS cobolaccess LIBRARY DESTINATION ${DRAVIK_INSTALL_APP}/cobol COMPONENT dravik)
install(TARGETS clntsh LIBRARY DESTINATION ${DRAVIK_INSTALL_APP}/oracle COMPONENT ocistandin)

# A link <prefix>/<link> made when installing: to an ABSOLUTE path of the
# system, or RELATIVE to <prefix>/<target> (written relative to the link).
function(dravik_install_link link target kind)
  if(kind STREQUAL "RELATIVE")
    set(resolve "file(RELATIVE_PATH to \"\${dir}\" \"\${CMAKE_INSTALL_PREFIX}/${target}\")")
  else()
    set(resolve "set(to \"${target}\")")
  endif()
  install(CODE "
    get_filename_component(dir \"\${CMAKE_INSTALL_PREFIX}/${link}\" DIRECTORY)
    ${resolve}
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${dir}\")
    file(CREATE_LINK \"\${to}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\" SYMBOLIC)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link}\")
    message(STATUS \"Link: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${link} -> \${to}\")
  " COMPONENT dravik)
endfunction()

# The client libraries and the curl program come from the system's packages;
# the actions look for them in and beside the application folder. These
# links name files of other packages by their absolute paths, which are the
# same in any root; the program's own link is relative.
dravik_install_link(${DRAVIK_INSTALL_BIN}/libpq.so.5 /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/libpq.so.5 ABSOLUTE)
dravik_install_link(${DRAVIK_INSTALL_BIN}/libcurl.so.4 /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/libcurl.so.4 ABSOLUTE)
dravik_install_link(${DRAVIK_INSTALL_APP}/curl/curl /usr/bin/curl ABSOLUTE)
dravik_install_link(${CMAKE_INSTALL_BINDIR}/dravik-run ${DRAVIK_INSTALL_BIN}/dravik-run RELATIVE)

install(FILES ${DRAVIK_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT dravik)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/ DESTINATION ${DRAVIK_INSTALL_DOC}/examples COMPONENT dravik)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${DRAVIK_INSTALL_DOC}/docs COMPONENT dravik)

install(FILES ${CMAKE_SOURCE_DIR}/packaging/dravik.lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME dravik COMPONENT dravik)

# Each package's copyright and changelog, where Debian wants them.
foreach(component dravik ocistandin)
  set(package dravik)
  if(component STREQUAL "ocistandin")
    set(package dravik-oci-standin)
  endif()
  set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package})
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${doc} COMPONENT ${component})
  install(FILES ${DRAVIK_CHANGELOG_GZ} DESTINATION ${doc} COMPONENT ${component})
endforeach()
