# Warnings and sanitizer flags shared by every target of the project.
add_library(xq_build_flags INTERFACE)
target_compile_options(xq_build_flags INTERFACE -Wall -Wextra -Wnon-virtual-dtor
  -Wconversion -Wsign-conversion -Wold-style-cast -Wformat=2 $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>)
if(XQ_WARNINGS_AS_ERRORS)
  target_compile_options(xq_build_flags INTERFACE -Werror)
endif()
if(XQ_SANITIZE AND XQ_TSAN)
  message(FATAL_ERROR "XQ_SANITIZE and XQ_TSAN cannot be combined")
endif()
if(XQ_SANITIZE)
  target_compile_options(xq_build_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(xq_build_flags INTERFACE -fsanitize=address,undefined)
endif()
if(XQ_BUILD_FUZZ)
  # Coverage for libFuzzer in every object; the targets add the fuzzer's main at link time.
  target_compile_options(xq_build_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()
if(XQ_TSAN)
  target_compile_options(xq_build_flags INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(xq_build_flags INTERFACE -fsanitize=thread)
endif()
# Hardening, as Debian builds its packages: the relocations made read-only after loading and
# every symbol bound at start-up (relro, bindnow), and glibc's checked string and memory
# functions where the compiler optimises (fortify needs the optimiser's object sizes; the
# sanitizers check the same calls themselves and do not combine with it).
target_link_options(xq_build_flags INTERFACE LINKER:-z,relro LINKER:-z,now)
if(NOT XQ_SANITIZE AND NOT XQ_TSAN AND NOT XQ_BUILD_FUZZ)
  target_compile_options(xq_build_flags INTERFACE
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
# The library's own objects, not the tests or benchmarks, are built at -O3 in the release
# builds: reading and writing scripts ran 2 to 3 % faster than at the -O2 those builds give.
# Every function starts on a 64-byte line, so that code added before a function moves its
# loops by whole lines and fetch windows: with the link order of src/CMakeLists.txt, the read
# and write paths ran within 2 % before and after a change that only moved them (3 % more
# code; bench/README.md, "Code placement").
set(XQ_LIBRARY_OPTIMISATION $<$<CONFIG:Release,RelWithDebInfo>:-O3;-falign-functions=64>)
