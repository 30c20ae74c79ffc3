# The stand-ins' tests reach the stand-ins' own headers (platform/oci/...).
dravik_layer_root(PLATFORM_ROOT platform)
file(GLOB_RECURSE DRAVIK_PLATFORM_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(src ${DRAVIK_PLATFORM_TESTS})
  dravik_test_name(test ${src})
  get_property(program GLOBAL PROPERTY DRAVIK_PROGRAM_OF_${test})
  target_include_directories(${program} PRIVATE ${PLATFORM_ROOT})
endforeach()
