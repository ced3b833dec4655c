# cmake -DOBJDUMP=<objdump> -DFILES="a.exe;b.exe" -P CheckSystemDlls.cmake
# Fails when an executable imports a DLL that is not part of Windows itself: everything else must
# be linked in, so that the program runs with no DLL beside it.
cmake_minimum_required(VERSION 3.25)
set(system_dlls
  advapi32 comctl32 comdlg32 gdi32 gdiplus imm32 kernel32 msvcrt ntdll ole32 oleaut32 shell32
  shlwapi user32 uxtheme version winmm ws2_32 bcrypt crypt32 dwmapi shcore)
foreach(file IN LISTS FILES)
  execute_process(COMMAND "${OBJDUMP}" -p "${file}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${OBJDUMP} could not read ${file}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
  if(NOT imports)
    message(FATAL_ERROR "${file} imports no DLL at all: not a Windows executable?")
  endif()
  foreach(import IN LISTS imports)
    string(REGEX REPLACE "DLL Name: ([^.]+)\\.[dD][lL][lL]" "\\1" name "${import}")
    string(TOLOWER "${name}" name)
    if(NOT name IN_LIST system_dlls AND NOT name MATCHES "^api-ms-win-")
      message(FATAL_ERROR "${file} needs ${import}, which Windows does not have")
    endif()
    message(STATUS "${file}: ${import}")
  endforeach()
endforeach()
