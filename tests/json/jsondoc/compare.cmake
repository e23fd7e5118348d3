# Runs jsondoc on INPUT and compares its output with EXPECTED.
execute_process(COMMAND ${JSONDOC} INPUT_FILE ${INPUT} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
file(READ ${EXPECTED} expected)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "jsondoc exited with ${rc}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "jsondoc output differs.\n--- expected\n${expected}\n--- got\n${out}")
endif()
