# The layers are facts of the build: compiled with a target's own include
# paths, a header of a layer it does not stand on is not found. Each case is
# "target header ok|missing[:first]" (first: the header the compiler finds
# missing when it is not the header itself); the test compiles an include of the header with
# the target's include paths and definitions.
set(DRAVIK_LAYER_CASES
  # the host at the bottom includes nothing above it
  "dravikcore host/one_row.h ok"
  "dravikcore common/cells.h missing"
  "dravikcore widgets/editor_fields.h missing"
  # common stands on the host alone
  "dravikcommon host/one_row.h ok"
  "dravikcommon postgres/postgres_login.h missing"
  # a connector's engine: its own folder, common and the host; no other
  # connector and no widgets
  "postgres_engine postgres/postgres_login.h ok"
  "postgres_engine common/cells.h ok"
  "postgres_engine clickhouse/clickhouse_names.h missing"
  "clickhouse_engine oracle/oci_library.h missing"
  "oracle_engine cobol/cobol_reader.h missing"
  "cobol_engine postgres/postgres_login.h missing"
  "oracle_engine QWidget missing"
  "oracle_engine widgets/editor_fields.h missing"
  "oracle_engine host/update_class_widget.h missing:QWidget"
  "oracle_engine oracle/editor/interface_action_oci.h missing:QWidget"
  # an editor: its connector and the shared widgets, no other connector
  "oracle_editor QWidget ok"
  "oracle_editor widgets/editor_fields.h ok"
  "oracle_editor oracle/reader/oracle_reader.h ok"
  "oracle_editor postgres/postgres_login.h missing"
  # dravik-run: the command line runs without widgets and without the
  # editing window; the window stands on the command line's run
  "dravikrun run_loop.h ok"
  "dravikrun QWidget missing"
  "dravikrun edit_window.h missing"
  "dravikeditwindow edit_window.h ok"
  "dravikeditwindow watched_run.h ok"
  # test helpers are for test programs only
  "postgres_engine support/action_harness.h missing"
  "oracle_editor support/action_harness.h missing"
  "dravikregistry support/action_harness.h missing"
  "dravikrun support/action_harness.h missing"
  "dravik_test_support support/action_harness.h ok")

set(DRAVIK_LAYER_DIR ${CMAKE_BINARY_DIR}/layer-cases)
set(DRAVIK_LAYER_TARGETS)
foreach(case ${DRAVIK_LAYER_CASES})
  string(REPLACE " " ";" fields ${case})
  list(GET fields 0 target)
  list(APPEND DRAVIK_LAYER_TARGETS ${target})
endforeach()
list(REMOVE_DUPLICATES DRAVIK_LAYER_TARGETS)
# Per target, its include paths and definitions as the compiler gets them.
foreach(target ${DRAVIK_LAYER_TARGETS})
  file(GENERATE OUTPUT ${DRAVIK_LAYER_DIR}/${target}.flags CONTENT
    "$<$<BOOL:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>>:-I$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,\n-I>>\n$<$<BOOL:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>>:-D$<JOIN:$<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>,\n-D>>\n")
endforeach()
add_test(NAME layers_includes
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/layers_test.sh ${CMAKE_CXX_COMPILER} ${DRAVIK_LAYER_DIR} ${DRAVIK_LAYER_CASES})
