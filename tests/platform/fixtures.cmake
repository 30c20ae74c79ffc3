# The stand-ins' tests reach the stand-ins' own headers (platform/oci/...).
dravik_layer_root(PLATFORM_ROOT platform)
file(GLOB_RECURSE DRAVIK_PLATFORM_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/test_*.cpp)
foreach(src ${DRAVIK_PLATFORM_TESTS})
  dravik_test_name(test ${src})
  dravik_test_needs(${test} INCLUDES ${PLATFORM_ROOT})
endforeach()
