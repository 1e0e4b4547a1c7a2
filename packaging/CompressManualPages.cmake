# Run by CPack on the staged files, before it packs them: a Debian package
# keeps its manual pages gzipped, and man reads them so. -n leaves the name
# and time out of the header, so that the same page packs the same.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man[1-9]/*.[1-9]")
foreach(page ${pages})
  execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${page} failed")
  endif()
endforeach()
