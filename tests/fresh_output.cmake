# A committed file that a program of the build writes is what the program writes now:
#   cmake -DMAKER=<program> -DFILE=<committed file> -DOUT=<scratch file> -P fresh_output.cmake
execute_process(COMMAND ${MAKER} OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${MAKER} failed: ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${FILE} RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "${FILE} is not what ${MAKER} writes now: write it again with\n"
    "  ${MAKER} > ${FILE}")
endif()
