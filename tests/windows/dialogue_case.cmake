cmake_minimum_required(VERSION 3.25)
# One dialogue case: the program run with CASE.in on standard input; its
# whole output, with CR LF read as LF, and its status must be CASE.out and
# CASE.status.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} INPUT_FILE ${CASE}.in
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
string(REPLACE "\r\n" "\n" out "${out}")
file(READ ${CASE}.out want)
file(READ ${CASE}.status want_status)
string(STRIP "${want_status}" want_status)
if(NOT status STREQUAL want_status)
  message(FATAL_ERROR "status ${status}, not ${want_status}; standard error: ${err}")
endif()
if(NOT err STREQUAL "")
  message(FATAL_ERROR "standard error: ${err}")
endif()
if(NOT out STREQUAL want)
  get_filename_component(name ${CASE} NAME)
  file(WRITE ${name}.out "${out}")
  message(FATAL_ERROR "the output differs from ${CASE}.out; it is in ${name}.out")
endif()
