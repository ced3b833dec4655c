# Runs formats-listing (through the emulator of a cross build, given as EMULATOR with its
# arguments separated by "|") and keeps what it prints as OUTPUT, once that reads as a listing.
#
#   cmake -DPROGRAM=formats-listing -DEMULATOR=wine-run.sh -DOUTPUT=formats.json -P this file
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} "${PROGRAM}" OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} failed (${status}): ${errors}")
endif()
string(JSON count ERROR_VARIABLE invalid LENGTH "${listing}" formats)
if(invalid OR NOT count GREATER 0)
  message(FATAL_ERROR "${PROGRAM} printed no listing of formats (${invalid}): ${listing}")
endif()
file(WRITE "${OUTPUT}" "${listing}")
