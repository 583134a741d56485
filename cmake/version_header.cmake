# cmake -DSOURCE_DIR=DIR -DOUTPUT=FILE [-DREVISION=TEXT] -P version_header.cmake
# Writes FILE with KVT_REVISION: TEXT when given, else git's short commit of DIR with "-dirty"
# when tracked files differ from it, else "unknown". FILE is left alone when it would not change.
if(NOT REVISION)
  execute_process(COMMAND git -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE REVISION OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT REVISION)
    set(REVISION unknown)
  else()
    execute_process(COMMAND git -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes ERROR_QUIET)
    if(changes)
      string(APPEND REVISION -dirty)
    endif()
  endif()
endif()
set(text "// Written by cmake/version_header.cmake at each build.\n#pragma once\n#define KVT_REVISION \"${REVISION}\"\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT text STREQUAL old)
  file(WRITE ${OUTPUT} "${text}")
endif()
