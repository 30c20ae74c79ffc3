# The user guide (docs/): its examples run against the private servers and
# print what the guide says; every editor picture the editor tests draw has
# its copy in docs/images/ at the form's present size.
find_package(Python3 COMPONENTS Interpreter REQUIRED)
add_test(NAME docs_examples
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/docs_examples_test.py
          ${CMAKE_SOURCE_DIR} ${DRAVIK_APP_DIR}
          # the files the PostgreSQL and ClickHouse fixtures write
          ${CMAKE_BINARY_DIR}/postgres-test/server.env ${CMAKE_BINARY_DIR}/clickhouse-test/server.env)
set_tests_properties(docs_examples PROPERTIES TIMEOUT 600
  FIXTURES_REQUIRED "postgres_server;clickhouse_server" RESOURCE_LOCK postgres_server)

# The editor tests draw the pictures: they run first.
file(GLOB_RECURSE DRAVIK_EDITOR_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../*/editor/test_*.cpp)
set(DRAVIK_EDITOR_TESTS)
foreach(src ${DRAVIK_EDITOR_TEST_SOURCES})
  get_filename_component(name ${src} NAME_WE)
  get_filename_component(dir ${src} DIRECTORY)
  file(RELATIVE_PATH folder ${CMAKE_CURRENT_LIST_DIR}/.. ${dir})
  string(REPLACE "/" "_" folder ${folder})
  list(APPEND DRAVIK_EDITOR_TESTS ${folder}_${name})
endforeach()
set_tests_properties(${DRAVIK_EDITOR_TESTS} PROPERTIES FIXTURES_SETUP editor_screenshots)
# And the edit window's pictures of a real run, which the guide shows.
set_property(TEST tools_edit_test_dravik_run_edit_postgres APPEND PROPERTY FIXTURES_SETUP editor_screenshots)
add_test(NAME docs_images
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/docs_images_test.py
          ${CMAKE_BINARY_DIR}/screenshots ${CMAKE_SOURCE_DIR}/docs/images)
set_tests_properties(docs_images PROPERTIES FIXTURES_REQUIRED editor_screenshots)

# The README's examples, as a user types them: they start servers of their own.
add_test(NAME docs_readme_examples
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/readme_examples_test.sh ${CMAKE_SOURCE_DIR} ${DRAVIK_APP_DIR})
set_tests_properties(docs_readme_examples PROPERTIES TIMEOUT 300)
