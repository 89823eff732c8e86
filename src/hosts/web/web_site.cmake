# Finishes the page's site folder once the game is linked (cmake -P):
#   -DSITE=folder -DSOURCE=the source tree -DTEMPLATE=reelix_sw.js.in
# The service worker gets the list of files to keep and a version made from
# their contents; the site gets the corresponding source as a tarball of the
# tree it was built from (its tracked and new files, as git lists them, or
# the whole tree less build folders where there is no git).
set(REELIX_CACHED ./ index.html reelix_page.js reelix.js reelix.wasm reelix.data
  reelix.webmanifest icon-32.png icon-180.png icon-192.png icon-512.png reelix.txt)
set(hashes "")
foreach(f ${REELIX_CACHED})
  if(NOT f STREQUAL "./")
    file(SHA256 ${SITE}/${f} h)
    string(APPEND hashes "${h}")
  endif()
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 REELIX_SITE_VERSION)
set(REELIX_SITE_FILES "")
foreach(f ${REELIX_CACHED})
  if(REELIX_SITE_FILES)
    string(APPEND REELIX_SITE_FILES ", ")
  endif()
  string(APPEND REELIX_SITE_FILES "'${f}'")
endforeach()
configure_file(${TEMPLATE} ${SITE}/reelix_sw.js @ONLY)

find_program(GIT git)
set(files "")
if(GIT AND EXISTS ${SOURCE}/.git)
  execute_process(COMMAND ${GIT} -C ${SOURCE} ls-files -co --exclude-standard
    OUTPUT_VARIABLE listed RESULT_VARIABLE failed)
  if(NOT failed)
    string(REPLACE "\n" ";" files "${listed}")
  endif()
endif()
if(NOT files)
  file(GLOB_RECURSE files RELATIVE ${SOURCE} ${SOURCE}/*)
  list(FILTER files EXCLUDE REGEX "^(build[^/]*|\\.git|tests/web/node_modules)/")
endif()
set(present "")
foreach(f ${files})
  if(EXISTS ${SOURCE}/${f} AND NOT IS_DIRECTORY ${SOURCE}/${f})
    list(APPEND present ${f})
  endif()
endforeach()
list(SORT present)
# The paths inside the tarball start with reelix/.
set(list ${SITE}/../source-files.txt)
file(WRITE ${list} "")
foreach(f ${present})
  file(APPEND ${list} "${f}\n")
endforeach()
execute_process(COMMAND tar -C ${SOURCE} -czf ${SITE}/reelix-source.tar.gz --owner=0 --group=0
  --numeric-owner --mtime=@0 --sort=name --transform=s,^,reelix/, -T ${list}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot write ${SITE}/reelix-source.tar.gz")
endif()
file(REMOVE ${list})
