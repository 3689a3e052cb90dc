# Fails when a parameterised test's listing prints its parameter as the bytes of the object,
# which differ from build to build.
execute_process(COMMAND ${TESTS} --gtest_list_tests OUTPUT_VARIABLE listed RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TESTS} --gtest_list_tests ended with ${rc}")
endif()
string(REGEX MATCHALL "[^\n]*GetParam\\(\\) = [0-9]+-byte object[^\n]*" unstable "${listed}")
if(unstable)
  list(JOIN unstable "\n" unstable)
  message(FATAL_ERROR "parameters printed as bytes (give their type a PrintTo):\n${unstable}")
endif()
