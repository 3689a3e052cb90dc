# Compiles a file that includes HEADER with the include paths INCLUDES (joined by "|"), as a
# library layer's target does. EXPECT "found": it must compile; "refused": the compiler must
# stop because it cannot find the header.
string(REPLACE "|" ";" dirs "${INCLUDES}")
set(flags)
foreach(dir IN LISTS dirs)
  list(APPEND flags "-I${dir}")
endforeach()
file(MAKE_DIRECTORY ${WORK})
set(probe ${WORK}/probe.cpp)
file(WRITE ${probe} "#include \"${HEADER}\"\n")
execute_process(COMMAND ${CXX} -std=c++17 -fsyntax-only ${flags} ${probe}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECT STREQUAL "found")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} does not compile with these paths:\n${err}")
  endif()
else()
  string(FIND "${err}" "${HEADER}" named)
  if(rc EQUAL 0 OR named EQUAL -1 OR NOT err MATCHES "No such file|file not found")
    message(FATAL_ERROR "${HEADER} should not be found with these paths:\n${err}")
  endif()
endif()
