# Runs one play script on the real game and judges the run (cmake -P):
#   -DMK_BINARY=<mergekeep> -DSCRIPT=<file.txt> -DRUN_DIR=<scratch folder> [-DEXPECT=<file.expect>]
#   [-DRESTART=<file.restart>]
# The game plays `run --headless --script SCRIPT` on fresh progress in RUN_DIR/data. Without an
# .expect file the run passes when it exits with 0 and its report lists no script errors. With
# one, each line of it (blank lines and lines starting with '#' aside) is a piece of text that
# the script error at the same place must contain: the run passes when the exit status is not 0
# and exactly those errors occurred, in that order.
cmake_minimum_required(VERSION 3.25)

foreach(var MK_BINARY SCRIPT RUN_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "run_script.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${RUN_DIR})
file(MAKE_DIRECTORY ${RUN_DIR})
execute_process(
  COMMAND ${MK_BINARY} run --headless --script ${SCRIPT} --data-dir ${RUN_DIR}/data
  RESULT_VARIABLE status
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err)

# Splits `text` at line ends into the numbered variables <prefix>_0.. and <prefix>_COUNT, so
# lines holding ';' stay whole (a CMake list would split them).
function(split_lines text prefix)
  set(n 0)
  while(NOT text STREQUAL "")
    string(FIND "${text}" "\n" at)
    if(at EQUAL -1)
      set(line "${text}")
      set(text "")
    else()
      string(SUBSTRING "${text}" 0 ${at} line)
      math(EXPR from "${at} + 1")
      string(SUBSTRING "${text}" ${from} -1 text)
    endif()
    string(REGEX REPLACE "\r$" "" line "${line}")
    set(${prefix}_${n} "${line}" PARENT_SCOPE)
    math(EXPR n "${n} + 1")
  endwhile()
  set(${prefix}_COUNT ${n} PARENT_SCOPE)
endfunction()

# The report is the last line of the output.
string(STRIP "${out}" trimmed)
string(FIND "${trimmed}" "\n" last REVERSE)
if(last EQUAL -1)
  set(report "${trimmed}")
else()
  math(EXPR last "${last} + 1")
  string(SUBSTRING "${trimmed}" ${last} -1 report)
endif()
string(JSON errors_count ERROR_VARIABLE json_error LENGTH "${report}" scriptErrors)
if(json_error)
  message(FATAL_ERROR "${SCRIPT}: the run (exit status ${status}) printed no report (${json_error})\n"
                      "stdout:\n${out}\nstderr:\n${err}")
endif()
set(got_all "")
if(errors_count GREATER 0)
  math(EXPR top "${errors_count} - 1")
  foreach(i RANGE ${top})
    string(JSON got_${i} GET "${report}" scriptErrors ${i})
    string(APPEND got_all "  ${got_${i}}\n")
  endforeach()
endif()

set(wanted_count 0)
if(DEFINED EXPECT AND NOT EXPECT STREQUAL "")
  file(READ ${EXPECT} expect_text)
  split_lines("${expect_text}" expect_line)
  math(EXPR top "${expect_line_COUNT} - 1")
  if(expect_line_COUNT GREATER 0)
    foreach(i RANGE ${top})
      string(STRIP "${expect_line_${i}}" line)
      if(line STREQUAL "" OR line MATCHES "^#")
        continue()
      endif()
      set(wanted_${wanted_count} "${line}")
      string(APPEND wanted_all "  ${line}\n")
      math(EXPR wanted_count "${wanted_count} + 1")
    endforeach()
  endif()
  if(wanted_count EQUAL 0)
    message(FATAL_ERROR "${EXPECT} names no failure; a script that should pass needs no .expect file")
  endif()
endif()

set(problems "")
if(wanted_count EQUAL 0)
  if(NOT status EQUAL 0)
    string(APPEND problems "the run exited with ${status}, not 0\n")
  endif()
else()
  if(status EQUAL 0)
    string(APPEND problems "the run exited with 0, but it should fail\n")
  endif()
endif()
if(NOT errors_count EQUAL wanted_count)
  string(APPEND problems "the run had ${errors_count} script error(s), not ${wanted_count}\n")
elseif(wanted_count GREATER 0)
  math(EXPR top "${wanted_count} - 1")
  foreach(i RANGE ${top})
    string(FIND "${got_${i}}" "${wanted_${i}}" at)
    if(at EQUAL -1)
      math(EXPR n "${i} + 1")
      string(APPEND problems "error ${n} is '${got_${i}}', which does not contain '${wanted_${i}}'\n")
    endif()
  endforeach()
endif()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${SCRIPT}:\n${problems}script errors:\n${got_all}expected:\n${wanted_all}stderr:\n${err}")
endif()
message(STATUS "${SCRIPT}: exit status ${status}, ${errors_count} script error(s), as expected")

# A script with a follow-up (-DRESTART=<NAME.restart>) goes on as a player who closes the game and
# starts it again: a new run on the same data folder, which must pass with no script errors.
if(DEFINED RESTART AND NOT RESTART STREQUAL "")
  execute_process(
    COMMAND ${MK_BINARY} run --headless --script ${RESTART} --data-dir ${RUN_DIR}/data
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE err)
  string(STRIP "${out}" trimmed)
  string(FIND "${trimmed}" "\n" last REVERSE)
  if(NOT last EQUAL -1)
    math(EXPR last "${last} + 1")
    string(SUBSTRING "${trimmed}" ${last} -1 trimmed)
  endif()
  string(JSON errors_count ERROR_VARIABLE json_error LENGTH "${trimmed}" scriptErrors)
  if(json_error)
    message(FATAL_ERROR "${RESTART}: the run (exit status ${status}) printed no report (${json_error})\n"
                        "stdout:\n${out}\nstderr:\n${err}")
  endif()
  if(NOT status EQUAL 0 OR NOT errors_count EQUAL 0)
    message(FATAL_ERROR "${RESTART}: the run after the restart exited with ${status} and had ${errors_count} "
                        "script error(s)\nstderr:\n${err}")
  endif()
  message(STATUS "${RESTART}: the run after the restart passed")
endif()
