# Writes the release zip for Windows users, OUT/NAME.zip, holding
# NAME/plexar.exe (stripped), the batch files BATS (the guide's, ready to
# copy beside it), NAME/README.txt (the user guide) and NAME/LICENSE.txt, in
# this order. One source gives the same bytes
# wherever, whenever and by whomever it is built: fixed order and
# permissions, no owner and no extra time fields, and every entry dated
# as source_date.cmake says. Needs Info-ZIP's zip; CMake's own archiver
# stores the files' access and change times.
#
#   cmake -DEXE=... -DSTRIP=... -DBATS=a.bat;b.bat -DGUIDE=... -DLICENSE=... \
#         -DSOURCE=... -DNAME=... -DOUT=... -P package_zip.cmake
foreach(var EXE STRIP BATS GUIDE LICENSE SOURCE NAME OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package_zip.cmake: ${var} is not set")
  endif()
endforeach()

set(stage ${OUT}/_package)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/${NAME} ${stage}/strip)

# --preserve-dates also keeps the executable's zero time stamp, which strip
# would otherwise set to the present.
execute_process(COMMAND ${STRIP} --strip-all --preserve-dates -o ${stage}/strip/plexar.exe ${EXE}
  RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "package_zip.cmake: ${STRIP} failed (${r})")
endif()
file(COPY ${stage}/strip/plexar.exe DESTINATION ${stage}/${NAME}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                   WORLD_READ WORLD_EXECUTE)
file(COPY ${BATS} ${GUIDE} ${LICENSE} DESTINATION ${stage}/${NAME}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)

find_program(zip zip)
if(NOT zip)
  message(FATAL_ERROR "package_zip.cmake: Info-ZIP's zip is needed (Debian package zip)")
endif()
# Every entry gets the same time; a zip keeps local times, so the archiver
# works in UTC and the time zone of the build leaves no mark. -X leaves out
# the owner and the extra time fields, -D the directory entry.
set(files ${NAME}/plexar.exe)
foreach(bat ${BATS})
  get_filename_component(bat ${bat} NAME)
  list(APPEND files ${NAME}/${bat})
endforeach()
list(APPEND files ${NAME}/README.txt ${NAME}/LICENSE.txt)
execute_process(COMMAND touch -d @${epoch} ${files}
  WORKING_DIRECTORY ${stage} RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "package_zip.cmake: the files could not be dated (${r})")
endif()
file(REMOVE ${OUT}/${NAME}.zip)
execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${zip} -X -D -q -9 ${OUT}/${NAME}.zip ${files}
  WORKING_DIRECTORY ${stage} RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "package_zip.cmake: the zip could not be written (${r})")
endif()
file(REMOVE_RECURSE ${stage})
message(STATUS "Wrote ${OUT}/${NAME}.zip")
