# Runs the factory bank generator into OUT and fails unless OUT equals the committed table.
# -B: the generator's modules leave no bytecode cache in the source tree.
execute_process(COMMAND ${PYTHON} -B ${GENERATOR} --output ${OUT}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the factory bank generator failed (${status}):\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT} ${COMMITTED} RESULT_VARIABLE differs)
if(NOT differs EQUAL 0)
  message(FATAL_ERROR "${COMMITTED} differs from what the generator makes (${OUT}); run "
                      "python3 tools/factorybank/make_factory_bank.py and commit the result")
endif()
