# Run by CPack on the staged files of every package, before it packs them:
# a Debian package keeps its manual pages and its changelog gzipped, and man
# and the changelog's readers read them so. -n leaves the name and time out
# of the header, so that the same text packs the same.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER staged INCLUDE REGEX "/share/(man/man[1-9]/[^/]*\\.[1-9]|doc/[^/]+/changelog)$")
foreach(file ${staged})
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endforeach()
