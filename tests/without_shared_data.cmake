# Runs PROGRAM (with ARGS) as a user's clone would: VANTA_SHARED_DATA names the
# folder DATA, which must not exist. The run must exit with 0 and report that it
# skipped for the missing data; a failure, an abort or a silent pass fails.
if(EXISTS "${DATA}")
  message(FATAL_ERROR "${DATA} exists; it stands for missing data")
endif()
set(ENV{VANTA_SHARED_DATA} "${DATA}")
string(REPLACE "|" ";" ARGS "${ARGS}")
execute_process(COMMAND "${PROGRAM}" ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} ended with '${rc}' without the shared data")
endif()
string(FIND "${out}${err}" "shared data missing: ${DATA}/" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${PROGRAM} did not report the missing shared data")
endif()
