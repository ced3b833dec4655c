# The licences of what the programs are linked with, as the machine's packages describe them
# (Debian's copyright files, MSYS2's and vcpkg's licence files); TEKORA_LICENSE_<NAME> names
# another file.
function(tekora_license name)
  set(variable TEKORA_LICENSE_${name})
  find_file(${variable} NAMES ${ARGN} NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
            PATHS /usr/share/doc ${CMAKE_PREFIX_PATH}
            DOC "The licence of ${name}, for the packages")
  if(NOT ${variable})
    message(FATAL_ERROR "No licence file of ${name} for the packages: install it (Debian: "
                        "scripts/install-deps.sh package) or set -D${variable}=FILE")
  endif()
endfunction()
