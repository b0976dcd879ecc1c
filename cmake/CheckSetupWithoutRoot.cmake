# Fails unless scripts/setup, run by a user who is not root on a machine
# without sudo where packages are missing, names them and how to install
# them, and stops.
#   cmake -DSETUP=<scripts/setup> -P CheckSetupWithoutRoot.cmake
execute_process(COMMAND mktemp -d OUTPUT_VARIABLE tmp OUTPUT_STRIP_TRAILING_WHITESPACE)
set(bin "${tmp}/bin")
file(MAKE_DIRECTORY "${bin}")
# Every package missing; no sudo on the path.
file(WRITE "${bin}/dpkg-query" "#!/bin/sh\nexit 1\n")
foreach(tool bash dirname id grep)
  find_program(found_${tool} ${tool} REQUIRED)
  file(CREATE_LINK "${found_${tool}}" "${bin}/${tool}" SYMBOLIC)
endforeach()
# A copy of setup, laid out as in the checkout: under root it runs as a user
# who may not enter the checkout's folders (a clone in /root, or in a folder
# made by mktemp -d). With every package missing it reads nothing else.
file(MAKE_DIRECTORY "${tmp}/scripts")
file(COPY_FILE "${SETUP}" "${tmp}/scripts/setup")
file(CHMOD "${tmp}" "${bin}" "${bin}/dpkg-query" "${tmp}/scripts" "${tmp}/scripts/setup"
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(command "${found_bash}" "${tmp}/scripts/setup")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  set(command /usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ${command})
endif()
execute_process(COMMAND /usr/bin/env -i "PATH=${bin}" "HOME=${tmp}" ${command}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(REMOVE_RECURSE "${tmp}")
if(status EQUAL 0)
  message(FATAL_ERROR "setup succeeded without root and without the packages:\n${out}${err}")
endif()
foreach(expected "these Debian packages are missing: build-essential cmake" "there is no sudo here"
                 "apt-get update && apt-get install --no-install-recommends build-essential cmake")
  string(FIND "${err}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "setup does not say \"${expected}\":\n${out}${err}")
  endif()
endforeach()
