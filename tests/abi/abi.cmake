# MODE=write: the ABI of LIBRARY as the headers in HEADERS declare it, into BASELINE.
# MODE=compare: LIBRARY against BASELINE; fails on any change but an added name.
# The baseline names each declaration's file without its directory and leaves out the build's
# paths, so that it does not depend on where it was built (the header filter needs the
# locations: without them every type of the baseline would count as private).
set(headers "")
foreach(dir ${HEADERS})
  if(MODE STREQUAL "write")
    list(APPEND headers --headers-dir ${dir})
  else()
    list(APPEND headers --headers-dir2 ${dir})
  endif()
endforeach()
set(options --drop-private-types --no-corpus-path --no-comp-dir-path --short-locs)
if(MODE STREQUAL "write")
  get_filename_component(dir ${BASELINE} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${ABIDW} ${headers} ${options} --out-file ${BASELINE} ${LIBRARY} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "abidw ended with ${rc}")
  endif()
  message(STATUS "wrote ${BASELINE}")
  return()
endif()

if(NOT EXISTS ${BASELINE})
  message(FATAL_ERROR "no ABI baseline ${BASELINE} for this soname: after a release that moves the soname, "
                      "write it with `cmake --build --preset default --target abi-baseline` and commit it")
endif()
execute_process(COMMAND ${ABIDIFF} ${headers} --drop-private-types --no-added-syms ${BASELINE} ${LIBRARY}
                RESULT_VARIABLE rc OUTPUT_VARIABLE report ERROR_VARIABLE report)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "abidiff ended with ${rc} (1 error, 2 usage, 4 a change, 8 an incompatible one):\n${report}\n"
                      "A change of the ABI moves the soname's version: raise the project's major version and write "
                      "the new soname's baseline (target abi-baseline).")
endif()
message(STATUS "the ABI matches ${BASELINE}")
