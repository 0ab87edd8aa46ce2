# Writes the release tar.gz for Linux, OUT/NAME.tar.gz, holding NAME/ as
# `cmake --install` lays it out (the program stripped): bin/plexar,
# share/man/man1/plexar.1 and share/doc/plexar/. One source gives the same
# bytes wherever, whenever, by whomever and under whatever umask it is
# built: names in order, owner and group 0 with no names, permissions 755
# or 644, every entry dated as source_date.cmake says, and a gzip header
# with neither name nor time. Needs GNU tar and gzip; CMake's own archiver
# keeps the owner and the permissions of the files.
#
#   cmake -DBUILD=... -DSOURCE=... -DNAME=... -DOUT=... -P package_tgz.cmake
foreach(var BUILD SOURCE NAME OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "package_tgz.cmake: ${var} is not set")
  endif()
endforeach()

set(stage ${OUT}/_package)
file(REMOVE_RECURSE ${stage})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${stage}/${NAME} --strip
  OUTPUT_QUIET RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "package_tgz.cmake: the installation into ${stage} failed (${r})")
endif()

include(${CMAKE_CURRENT_LIST_DIR}/source_date.cmake)

find_program(tar NAMES gtar tar)
find_program(gzip gzip)
if(NOT tar OR NOT gzip)
  message(FATAL_ERROR "package_tgz.cmake: GNU tar and gzip are needed")
endif()
execute_process(COMMAND ${tar} --sort=name --format=gnu --owner=0 --group=0 --numeric-owner
    --mode=u=rwX,go=rX --mtime=@${epoch} -cf ${stage}/${NAME}.tar ${NAME}
  WORKING_DIRECTORY ${stage} RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  message(FATAL_ERROR "package_tgz.cmake: the tar archive could not be written (${r}); GNU tar is needed")
endif()
execute_process(COMMAND ${gzip} -n -9 -c ${stage}/${NAME}.tar
  OUTPUT_FILE ${OUT}/${NAME}.tar.gz RESULT_VARIABLE r)
if(NOT r EQUAL 0)
  file(REMOVE ${OUT}/${NAME}.tar.gz)
  message(FATAL_ERROR "package_tgz.cmake: the archive could not be compressed (${r})")
endif()
file(REMOVE_RECURSE ${stage})
message(STATUS "Wrote ${OUT}/${NAME}.tar.gz")
