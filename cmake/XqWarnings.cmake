# Warnings and sanitizer flags shared by every target of the project.
add_library(xq_build_flags INTERFACE)
target_compile_options(xq_build_flags INTERFACE -Wall -Wextra -Wshadow=local -Wnon-virtual-dtor)
if(XQ_WARNINGS_AS_ERRORS)
  target_compile_options(xq_build_flags INTERFACE -Werror)
endif()
if(XQ_SANITIZE)
  target_compile_options(xq_build_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(xq_build_flags INTERFACE -fsanitize=address,undefined)
endif()
