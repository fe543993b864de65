# Runs the almanac converter with its defaults but for the output file, then
# compares what it made with the shipped listing byte for byte.
# -DPYTHON, -DCONVERTER, -DMADE (the output to write), -DSHIPPED.
file(REMOVE "${MADE}")
execute_process(COMMAND "${PYTHON}" "${CONVERTER}" --output "${MADE}"
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}${err}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the converter failed (${result})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${MADE}" "${SHIPPED}" RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  file(SIZE "${MADE}" made_size)
  file(SIZE "${SHIPPED}" shipped_size)
  message(FATAL_ERROR "${MADE} (${made_size} bytes) differs from ${SHIPPED} (${shipped_size} bytes): "
                      "run tools/almanac/convert_almanac.py to make the listing again, or mend the converter")
endif()
