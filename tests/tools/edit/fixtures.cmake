# The editing window of dravik-run is driven in-process by its tests: the
# program's sources (without its main) join each test program, and the
# window's actions come from the plug-in module beside the program.
file(GLOB DRAVIK_RUN_EDIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/dravik_run/*.cpp)
list(REMOVE_ITEM DRAVIK_RUN_EDIT_SOURCES ${CMAKE_SOURCE_DIR}/tools/dravik_run/main.cpp)
file(GLOB DRAVIK_RUN_EDIT_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(src ${DRAVIK_RUN_EDIT_TESTS})
  get_filename_component(name ${src} NAME_WE)
  set(target tools_edit_${name})
  if(TARGET ${target})
    target_sources(${target} PRIVATE ${DRAVIK_RUN_EDIT_SOURCES})
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools/dravik_run)
    # The saved document is read back by the program itself.
    if(TARGET dravik-run)
      add_dependencies(${target} dravik-run)
    endif()
  endif()
endforeach()

# Runs against the private PostgreSQL server of the PostgreSQL tests, with
# libpq in the application folder.
if(TARGET tools_edit_test_dravik_run_edit_postgres)
  set_tests_properties(tools_edit_test_dravik_run_edit_postgres PROPERTIES
    FIXTURES_REQUIRED postgres_server RESOURCE_LOCK postgres_server)
  set_property(TEST tools_edit_test_dravik_run_edit_postgres APPEND PROPERTY ENVIRONMENT
    "DRAVIK_PG_INFO=${CMAKE_BINARY_DIR}/postgres-test/server.env")
  if(TARGET libpq_link)
    add_dependencies(tools_edit_test_dravik_run_edit_postgres libpq_link)
  endif()
endif()
