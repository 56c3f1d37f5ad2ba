cmake_minimum_required(VERSION 3.25)
# The C library's DLL used by a C program under Wine: its contract holds
# (the program checks it and exits 0), and its numbers and refusals are
# those the Linux build's library gives for the same tanks.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "status ${status}\n${out}\n${err}")
endif()
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\n" ";" lines "${out}")
list(GET lines 2 cylinder)
list(GET lines 3 file)
list(GET lines 4 words)
# A cylinder 10 across, 20 long, at 3: its fraction by the segment's
# closed form, and its capacity 500 π.
if(NOT cylinder MATCHES "^0\\.25[0-9]* 1570\\.796")
  message(FATAL_ERROR "the cylinder: ${cylinder}")
endif()
if(NOT file MATCHES "^bad\\.toml:2: diameter: must lie between" OR NOT words MATCHES "^the tilt: must lie between")
  message(FATAL_ERROR "the refusals: ${file} / ${words}")
endif()
