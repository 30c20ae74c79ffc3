# The ClickHouse reader loads libcurl at run time from the application folder,
# and the writer runs the curl program from ../curl beside it: link the
# system's library and program there.
find_library(DRAVIK_SYSTEM_LIBCURL NAMES libcurl.so.4 PATHS /usr/lib/x86_64-linux-gnu /usr/lib64 /usr/lib NO_DEFAULT_PATH)
find_program(DRAVIK_SYSTEM_CURL NAMES curl PATHS /usr/bin /usr/local/bin NO_DEFAULT_PATH)
set(DRAVIK_CURL_DIR ${CMAKE_BINARY_DIR}/curl)
set(DRAVIK_CURL_LINKS)
if(DRAVIK_SYSTEM_LIBCURL)
  get_filename_component(DRAVIK_SYSTEM_LIBCURL_REAL ${DRAVIK_SYSTEM_LIBCURL} REALPATH)
  add_custom_command(OUTPUT ${DRAVIK_APP_DIR}/libcurl.so.4
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DRAVIK_APP_DIR}
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${DRAVIK_SYSTEM_LIBCURL_REAL} ${DRAVIK_APP_DIR}/libcurl.so.4
    COMMENT "Linking libcurl into the application folder")
  list(APPEND DRAVIK_CURL_LINKS ${DRAVIK_APP_DIR}/libcurl.so.4)
else()
  message(WARNING "libcurl not found: the ClickHouse reader will report it missing at run time")
endif()
if(DRAVIK_SYSTEM_CURL)
  add_custom_command(OUTPUT ${DRAVIK_CURL_DIR}/curl
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DRAVIK_CURL_DIR}
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${DRAVIK_SYSTEM_CURL} ${DRAVIK_CURL_DIR}/curl
    COMMENT "Linking the curl program beside the application folder")
  list(APPEND DRAVIK_CURL_LINKS ${DRAVIK_CURL_DIR}/curl)
else()
  message(WARNING "curl not found: the ClickHouse writer will report it missing at run time")
endif()
# Always defined: the ClickHouse tests depend on it.
add_custom_target(curl_links ALL DEPENDS ${DRAVIK_CURL_LINKS})
