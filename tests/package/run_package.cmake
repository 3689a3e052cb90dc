# Makes the packages, unpacks them and uses what they hold (see CMakeLists.txt).
file(REMOVE_RECURSE ${WORK_DIR})
set(unpacked ${WORK_DIR}/root)
function(run)
  cmake_parse_arguments(RUN "" "EXPECT" "" ${ARGN})
  if(NOT DEFINED RUN_EXPECT)
    set(RUN_EXPECT 0)
  endif()
  execute_process(COMMAND ${RUN_UNPARSED_ARGUMENTS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL RUN_EXPECT)
    message(FATAL_ERROR "exit ${rc}, expected ${RUN_EXPECT}: ${RUN_UNPARSED_ARGUMENTS}\n${out}\n${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()
function(expect_in text what)
  string(FIND "${text}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${what}\" in:\n${text}")
  endif()
endfunction()

run(${CMAKE_COMMAND} -E env --unset=XQ_ROOT cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/packages)
file(READ ${SOURCE_DIR}/CMakeLists.txt top)
string(REGEX MATCH "project\\(xq_scriptutil VERSION ([0-9.]+)" ignored "${top}")
set(version ${CMAKE_MATCH_1})
set(packages libxq-scriptutil1 libxq-scriptutil-dev xqscript)
if(PYTHON_PACKAGE)
  list(APPEND packages python3-xq-scriptutil)
endif()
file(GLOB debs ${WORK_DIR}/packages/*.deb)
list(LENGTH debs made)
list(LENGTH packages wanted)
if(NOT made EQUAL wanted)
  message(FATAL_ERROR "expected the packages ${packages}, made: ${debs}")
endif()
foreach(package ${packages})
  set(deb ${WORK_DIR}/packages/${package}_${version}-1_amd64.deb)
  if(NOT EXISTS ${deb})
    message(FATAL_ERROR "no package ${deb}")
  endif()
  run(${DPKG_DEB} -x ${deb} ${unpacked})
  run(${DPKG_DEB} -f ${deb} Depends)
  set(depends_${package} "${OUT}")
endforeach()

# Depends: the library's from dpkg-shlibdeps; the others name the library's exact version.
expect_in("${depends_libxq-scriptutil1}" "libexpat1")
expect_in("${depends_libxq-scriptutil1}" "libssl3")
expect_in("${depends_libxq-scriptutil1}" "libsqlite3-0")
expect_in("${depends_libxq-scriptutil1}" "libace-")
expect_in("${depends_libxq-scriptutil-dev}" "libxq-scriptutil1 (= ${version}-1), libace-dev, libexpat1-dev")
expect_in("${depends_xqscript}" "libxq-scriptutil1 (= ${version}-1)")
expect_in("${depends_xqscript}" "libc6")
run(${DPKG_DEB} -I ${WORK_DIR}/packages/libxq-scriptutil1_${version}-1_amd64.deb conffiles)
expect_in("${OUT}" "/etc/xq_scriptutil/conf/orb.cfg\n/etc/xq_scriptutil/conf/usercfg.ini")

# The unpacked tool finds the root beside itself, its settings through the link to etc/.
set(tool ${unpacked}/usr/bin/xqscript)
file(GLOB examples ${SOURCE_DIR}/examples/*.txt)
list(SORT examples)
run(${tool} --no-progress check ${examples} EXPECT 1)  # the damaged example is refused
run(${tool} --no-progress check --verbose ${SOURCE_DIR}/examples/NEData_65537_ne-shanghai-01.txt)
expect_in("${OUT}" "check code matches")
run(${tool} enum s2c cfg-board admstate lock)  # a catalogue name and an enumeration of the root
if(NOT OUT STREQUAL "1\n")
  message(FATAL_ERROR "enum through the unpacked root gave \"${OUT}\"")
endif()
run(${tool} --no-progress dump --jsonl ${SOURCE_DIR}/examples/NWCfg_nms-east.txt)
expect_in("${OUT}" "{\"name\":\"cfg-subnet\",\"code\":131073,\"line\":8,")

# The unpacked Python module finds the library and the root from its own place.
if(PYTHON_PACKAGE)
  run(${CMAKE_COMMAND} -E env PYTHONPATH=${unpacked}/usr/lib/python3/dist-packages
      ${PYTHON} -c "import xq_scriptutil\nprint(xq_scriptutil.__version__, xq_scriptutil.root())")
  if(NOT OUT MATCHES "^${version} ${unpacked}/usr/lib/python3/dist-packages/../../share/xq_scriptutil/?\n$"
     AND NOT OUT MATCHES "^${version} ${unpacked}/usr/share/xq_scriptutil/?\n$")
    message(FATAL_ERROR "the unpacked Python module gave: ${OUT}")
  endif()
endif()

# The README's program against the unpacked development package.
file(READ ${SOURCE_DIR}/README.md readme)
string(REGEX MATCH "```cpp\n(#include <scriptutil/scriptutil.h>[^`]*int main\\(int argc[^`]*)```" ignored "${readme}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "no C++ program in README.md")
endif()
file(WRITE ${WORK_DIR}/readme_program.cpp "${CMAKE_MATCH_1}")
run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${unpacked}/usr/lib/pkgconfig
    ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/package/consumer -B ${WORK_DIR}/consumer -G Ninja
    -DCMAKE_PREFIX_PATH=${unpacked}/usr -DCMAKE_BUILD_TYPE=Release -DREADME_PROGRAM=${WORK_DIR}/readme_program.cpp)
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
foreach(program readme_cmake readme_pkgconfig)
  run(${WORK_DIR}/consumer/${program} ${SOURCE_DIR}/examples/NEData_65537_ne-shanghai-01.txt)
  if(NOT OUT STREQUAL "line 10: code 0x10002, 5 parameters\nline 12: code 0x10002, 4 parameters\n")
    message(FATAL_ERROR "${program} printed:\n${OUT}")
  endif()
  # Both commands of the damaged example that it keeps are refused: it prints nothing at all.
  run(${WORK_DIR}/consumer/${program} ${SOURCE_DIR}/examples/NEData_65539_ne-damaged-03.txt)
  if(NOT OUT STREQUAL "" OR NOT ERR STREQUAL "")
    message(FATAL_ERROR "${program} printed on the damaged example:\n${OUT}\nand on standard error:\n${ERR}")
  endif()
endforeach()

# lintian: no error, and none of the notes that say a package is built otherwise than Debian
# builds its own (hardening, the library's symbols file) or carries a misspelt word.
if(LINTIAN)
  file(GLOB debs ${WORK_DIR}/packages/*.deb)
  run(${LINTIAN} --fail-on error --display-info ${debs})
  string(REGEX MATCHALL "[EWI]: [^ \n]+: (hardening-|no-symbols-control-file|symbols-file-|spelling-error-in-)[^\n]*"
         refused "${OUT}")
  # Debian builds its packages with GCC. glibc fortifies the printf family through GCC's
  # __builtin_va_arg_pack, which clang lacks, so clang's build of the tool calls fprintf and
  # snprintf unchecked, and the checked calls it does make (__memcpy_chk) are ones lintian does
  # not count. The clang build's packages are held to every other note.
  if(CXX_COMPILER_ID STREQUAL "Clang")
    list(FILTER refused EXCLUDE REGEX ": hardening-no-fortify-functions ")
  endif()
  if(refused)
    list(JOIN refused "\n" refused)
    message(FATAL_ERROR "lintian:\n${refused}")
  endif()
endif()
