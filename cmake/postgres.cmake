# libpq is loaded at run time from the application folder: put a link to the
# system's libpq there.
find_library(DRAVIK_SYSTEM_LIBPQ NAMES libpq.so.5 pq PATHS /usr/lib/x86_64-linux-gnu /usr/lib64 /usr/lib)
if(DRAVIK_SYSTEM_LIBPQ)
  get_filename_component(DRAVIK_SYSTEM_LIBPQ_REAL ${DRAVIK_SYSTEM_LIBPQ} REALPATH)
  add_custom_command(OUTPUT ${DRAVIK_APP_DIR}/libpq.so.5
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DRAVIK_APP_DIR}
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${DRAVIK_SYSTEM_LIBPQ_REAL} ${DRAVIK_APP_DIR}/libpq.so.5
    COMMENT "Linking libpq into the application folder")
  add_custom_target(libpq_link ALL DEPENDS ${DRAVIK_APP_DIR}/libpq.so.5)
else()
  message(WARNING "libpq not found: the PostgreSQL actions will report it missing at run time")
endif()
