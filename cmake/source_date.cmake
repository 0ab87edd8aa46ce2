# The time the release packages date their entries by: SOURCE_DATE_EPOCH
# if set, else the time of the last commit of the tree SOURCE, else
# 1980-01-01 (the first date a zip can hold). Sets epoch.
#
#   include(source_date.cmake)   with SOURCE set
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(NOT epoch MATCHES "^[0-9]+$")
  set(epoch 315532800)
  find_program(git git)
  if(git)
    execute_process(COMMAND ${git} -C ${SOURCE} log -1 --format=%ct
      OUTPUT_VARIABLE t RESULT_VARIABLE r OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(r EQUAL 0 AND t MATCHES "^[0-9]+$")
      set(epoch ${t})
    endif()
  endif()
endif()
