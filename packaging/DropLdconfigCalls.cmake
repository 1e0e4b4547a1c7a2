# Run by CPack on the packages it built. CPack writes a postinst and a
# postrm that do nothing but call ldconfig into every package with a library
# under /usr/lib, with no switch to leave them out; a package that carries
# dpkg's ldconfig trigger (see triggers) needs neither, so such scripts are
# taken out again and the package rebuilt from its own unpacked tree. A
# script that does anything else stays.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(tree ${package}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${package} ${tree} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "dpkg-deb -R ${package} failed")
  endif()
  set(dropped FALSE)
  if(EXISTS ${tree}/DEBIAN/triggers)
    foreach(script postinst postrm)
      set(file ${tree}/DEBIAN/${script})
      if(EXISTS ${file})
        file(READ ${file} text)
        if(text MATCHES "^#!/bin/sh\n+set -e\n+if \\[ \"\\$1\" = \"[a-z]+\" \\]; then\n\tldconfig\nfi\n$")
          file(REMOVE ${file})
          set(dropped TRUE)
        endif()
      endif()
    endforeach()
  endif()
  if(dropped)
    execute_process(COMMAND dpkg-deb --root-owner-group -b ${tree} ${package}
      OUTPUT_QUIET RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-deb -b ${package} failed")
    endif()
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
