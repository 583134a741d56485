# The source revision that --version prints beside the version (the version itself is the
# project's, set once in project()). It is read from git at every build and written to
# generated/kvt_version.h only when it changed, so a commit recompiles the three files that
# print it and nothing else. A build from a tree without git gives KVT_REVISION itself
# (e.g. -DKVT_REVISION=1a2b3c4), else "unknown".
set(KVT_REVISION "" CACHE STRING "The source revision --version prints (default: git's at each build)")
set(KVT_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
add_custom_target(kvt_version_header
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DREVISION=${KVT_REVISION}
          -DOUTPUT=${KVT_GENERATED_DIR}/kvt_version.h -P ${CMAKE_SOURCE_DIR}/cmake/version_header.cmake
  BYPRODUCTS ${KVT_GENERATED_DIR}/kvt_version.h
  COMMENT "Source revision"
  VERBATIM)
