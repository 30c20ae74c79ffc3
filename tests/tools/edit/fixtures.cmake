# The editing window of dravik-run is driven in-process by its test: the
# program's sources (without its main) join the test program.
if(TARGET tools_edit_test_dravik_run_edit)
  file(GLOB DRAVIK_RUN_EDIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/dravik_run/*.cpp)
  list(REMOVE_ITEM DRAVIK_RUN_EDIT_SOURCES ${CMAKE_SOURCE_DIR}/tools/dravik_run/main.cpp)
  target_sources(tools_edit_test_dravik_run_edit PRIVATE ${DRAVIK_RUN_EDIT_SOURCES})
  target_include_directories(tools_edit_test_dravik_run_edit PRIVATE ${CMAKE_SOURCE_DIR}/tools/dravik_run)
  # The saved document is read back by the program itself.
  if(TARGET dravik-run)
    add_dependencies(tools_edit_test_dravik_run_edit dravik-run)
  endif()
endif()
