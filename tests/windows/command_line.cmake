cmake_minimum_required(VERSION 3.25)
# The command line of the Windows program: its tables and reports are the
# dialogue's own lines for the same answers, csv keeps its CR LF, and
# refusals, help and version behave as on Linux.

# Runs the program with the arguments in ARGN and the input text `input`;
# its output is read from a file, byte for byte (an output variable would
# have its CR LF turned into LF).
function(run input)
  file(WRITE answers.txt "${input}")
  execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGN} INPUT_FILE answers.txt
                  OUTPUT_FILE out.txt ERROR_FILE err.txt RESULT_VARIABLE status)
  file(READ out.txt out)
  file(READ err.txt err)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
  set(status "${status}" PARENT_SCOPE)
endfunction()

function(fail what)
  message(FATAL_ERROR "${what}\nstatus ${status}\nstandard output:\n${out}\nstandard error:\n${err}")
endfunction()

# The lines of the dialogue's output that hold `lead`, from it on.
function(dialogue_lines answers lead)
  run("${answers}")
  string(REPLACE "\r\n" "\n" text "${out}")
  string(REGEX MATCHALL "${lead}[^\n]*\n" found "${text}")
  string(REPLACE ";" "" found "${found}")
  set(lines "${found}" PARENT_SCOPE)
endfunction()

# shape, dimensions (as typed at the prompts), increment
set(tanks
  "a||10" "b|2.5|7" "c|3 11|0.3" "d|3 9|2" "e|9 3|5" "f|3 5 2|4" "g|9 9 3|25" "h|6 6|12.5"
  "i|100 840 800|1" "i||0.5" "i|100 925 800|30" "e||0.1")
set(ndims_a 1)
set(ndims_b 1)
set(ndims_c 2)
set(ndims_d 2)
set(ndims_e 2)
set(ndims_f 3)
set(ndims_g 3)
set(ndims_h 2)
set(ndims_i 3)
foreach(t ${tanks})
  string(REPLACE "|" ";" parts "${t}")
  list(GET parts 0 shape)
  list(GET parts 1 dims)
  list(GET parts 2 inc)
  separate_arguments(dims)
  set(answers "${shape}")
  list(LENGTH dims n)
  foreach(i RANGE 1 ${ndims_${shape}})
    if(i LESS_EQUAL n)
      math(EXPR k "${i} - 1")
      list(GET dims ${k} d)
      string(APPEND answers "${d}")
    endif()
    string(APPEND answers "\n")
  endforeach()
  dialogue_lines("${answers}\n${inc}\n" "Tank volume = ")
  run("" table ${shape} ${dims} --increment ${inc})
  string(REPLACE "\r\n" "\n" text "${out}")
  if(NOT status EQUAL 0 OR NOT text STREQUAL lines)
    fail("table ${shape} ${dims} --increment ${inc} is not the dialogue's table")
  endif()
  # csv: one line per row, each ending in CR LF exactly. (CMake reads CR LF
  # as LF, so the bytes are counted in hexadecimal.)
  run("" table ${shape} ${dims} --increment ${inc} --format csv)
  file(READ out.txt hex HEX)
  string(REGEX MATCHALL "0a" newlines "${hex}")
  string(REGEX MATCHALL "0d0a" crlfs "${hex}")
  string(REGEX MATCHALL "0d0d" doubled "${hex}")
  list(LENGTH newlines nl)
  list(LENGTH crlfs ncr)
  string(REGEX MATCHALL "\n" rows "${lines}")
  list(LENGTH rows nrows)
  math(EXPR want "${nrows} + 1")
  if(NOT nl EQUAL want OR NOT ncr EQUAL want OR doubled)
    fail("table ${shape} ${dims} --format csv: ${nl} lines, ${ncr} ending in CR LF, not ${want}")
  endif()
endforeach()

# fill: the dialogue's total-volume and report lines.
foreach(t "b|10|3" "i|100 1000 800|50" "a|10|7.5")
  string(REPLACE "|" ";" parts "${t}")
  list(GET parts 0 shape)
  list(GET parts 1 dims)
  list(GET parts 2 stick)
  separate_arguments(dims)
  string(REPLACE ";" "\n" typed "${dims}")
  dialogue_lines("${shape}${typed}\n${stick}\n\n" "Total volume of ")
  set(want "${lines}")
  dialogue_lines("${shape}${typed}\n${stick}\n\n" "Tank has ")
  string(APPEND want "${lines}")
  run("" fill ${shape} ${dims} --stick ${stick})
  string(REPLACE "\r\n" "\n" text "${out}")
  string(FIND "${text}" "${want}" at)
  if(NOT status EQUAL 0 OR NOT at EQUAL 0)
    fail("fill ${shape} ${dims} --stick ${stick} does not start with the dialogue's lines:\n${want}")
  endif()
endforeach()

# json: one document with the fill's numbers.
run("" fill sphere 10 --stick 5 --format json)
string(JSON percent GET "${out}" percent)
if(NOT percent EQUAL 50)
  fail("fill sphere 10 --stick 5 --format json: percent ${percent}")
endif()

# Refusals: status 2, nothing on standard output, the reason on standard
# error.
# Full-width look-alikes, which the ANSI code page would map to "--stick 5",
# are refused as on Linux.
foreach(args "fill;a;12abc;--stick;1" "fill;d;5;4;--stick;1" "table;a;--increment;0.001" "table;a;--unit;yd" "bogus"
             "fill;a;－－stick;５" "fill;a;--stick;５")
  run("" ${args})
  if(NOT status EQUAL 2 OR NOT out STREQUAL "" OR NOT err MATCHES "^dipstick: ")
    fail("${args} is not refused")
  endif()
endforeach()

run("" --version)
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT status EQUAL 0 OR NOT out STREQUAL "dipstick ${VERSION}\n")
  fail("--version")
endif()
run("" --help)
if(NOT status EQUAL 0 OR NOT out MATCHES "horizontal-cartouche")
  fail("--help")
endif()
