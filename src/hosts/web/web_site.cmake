# Finishes the page's site folder once the game is linked (cmake -P):
#   -DSITE=folder -DSOURCE=the source tree -DTEMPLATE=reelix_sw.js.in
#   -DPAGE=the page's own files
# The service worker gets the list of files to keep, each with its digest (as
# fetch's integrity checks it), and a version made from them; the site gets the
# corresponding source as a tarball of the tree it was built from (the files
# git tracks, as they are in the working tree, or the whole tree less build
# folders where there is no git).
set(REELIX_CACHED ./ ${PAGE} reelix.js reelix.wasm reelix.data
  icon-32.png icon-180.png icon-192.png icon-512.png reelix.txt)

# The base64 of a digest written in hexadecimal.
function(hex_to_base64 hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(text "")
  set(at 0)
  while(at LESS length)
    math(EXPR left "${length} - ${at}")
    if(left GREATER 6)
      set(left 6)
    endif()
    string(SUBSTRING "${hex}" ${at} ${left} group)
    # A short last group is filled with zero bits, and "=" stands for each
    # missing byte.
    math(EXPR bytes "${left} / 2")
    math(EXPR fill "(3 - ${bytes}) * 8")
    math(EXPR value "0x${group} << ${fill}" OUTPUT_FORMAT DECIMAL)
    foreach(shift 18 12 6 0)
      math(EXPR index "(${value} >> ${shift}) & 63")
      string(SUBSTRING "${alphabet}" ${index} 1 c)
      string(APPEND text "${c}")
    endforeach()
    if(bytes EQUAL 1)
      string(REGEX REPLACE "..$" "==" text "${text}")
    elseif(bytes EQUAL 2)
      string(REGEX REPLACE ".$" "=" text "${text}")
    endif()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(hashes "")
set(REELIX_SITE_FILES "")
foreach(f ${REELIX_CACHED})
  set(path ${SITE}/${f})
  if(f STREQUAL "./")
    set(path ${SITE}/index.html)
  else()
    file(SHA256 ${path} h)
    string(APPEND hashes "${h}")
  endif()
  file(SHA256 ${path} h)
  hex_to_base64(${h} digest)
  if(REELIX_SITE_FILES)
    string(APPEND REELIX_SITE_FILES ", ")
  endif()
  string(APPEND REELIX_SITE_FILES "['${f}', 'sha256-${digest}']")
endforeach()
string(SHA256 version "${hashes}")
string(SUBSTRING ${version} 0 16 REELIX_SITE_VERSION)
configure_file(${TEMPLATE} ${SITE}/reelix_sw.js @ONLY)

find_program(GIT git)
set(files "")
if(GIT AND EXISTS ${SOURCE}/.git)
  # Only what is tracked: a stray file in the working tree (notes, a key, a
  # test's output) is never published.
  execute_process(COMMAND ${GIT} -C ${SOURCE} ls-files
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
