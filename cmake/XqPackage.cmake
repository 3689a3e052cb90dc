# Debian packages of the install components, made by CPack (`cpack --preset deb`, or
# `cpack -G DEB --config build/default/CPackConfig.cmake`):
#   libxq-scriptutil1     the shared library and the default root; the settings files below
#                         /etc/xq_scriptutil/conf (conffiles), which the root's conf/ names
#   libxq-scriptutil-dev  headers, CMake package, pkg-config file
#   xqscript              the tool, its manual pages and bash completion
#   python3-xq-scriptutil the Python module, when it is built
# Versions come from the project's version; Depends from dpkg-shlibdeps.

set(XQ_DEB_SETTINGS_DIR /etc/xq_scriptutil/conf)
set(XQ_DEB_PREFIX /usr)

# The package's settings: the files below /etc, and the root's conf/ a link to them, relative
# so that an unpacked package works where it was unpacked. Only packages install these; the
# destination is taken from the packages' prefix /usr, which keeps the staging of every
# other file below the prefix.
file(RELATIVE_PATH XQ_DEB_SETTINGS_FROM_PREFIX "${XQ_DEB_PREFIX}" "${XQ_DEB_SETTINGS_DIR}")
install(DIRECTORY conf/conf/ DESTINATION ${XQ_DEB_SETTINGS_FROM_PREFIX} COMPONENT debsettings EXCLUDE_FROM_ALL)
file(RELATIVE_PATH XQ_DEB_SETTINGS_LINK "${XQ_DEB_PREFIX}/${XQ_ROOT_DIR}" "${XQ_DEB_SETTINGS_DIR}")
install(CODE "file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${XQ_ROOT_DIR}\")
  file(CREATE_LINK \"${XQ_DEB_SETTINGS_LINK}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${XQ_ROOT_DIR}/conf\" SYMBOLIC)"
  COMPONENT debsettings EXCLUDE_FROM_ALL)
install(FILES packaging/libxq-scriptutil1.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME libxq-scriptutil1 COMPONENT debsettings EXCLUDE_FROM_ALL)
file(GLOB XQ_DEB_SETTINGS_FILES RELATIVE ${PROJECT_SOURCE_DIR}/conf/conf ${PROJECT_SOURCE_DIR}/conf/conf/*)
list(SORT XQ_DEB_SETTINGS_FILES)
list(TRANSFORM XQ_DEB_SETTINGS_FILES PREPEND "${XQ_DEB_SETTINGS_DIR}/")
list(JOIN XQ_DEB_SETTINGS_FILES "\n" XQ_DEB_CONFFILES)
file(WRITE ${PROJECT_BINARY_DIR}/packaging/runtime/conffiles "${XQ_DEB_CONFFILES}\n")
# The shared library's package activates the linker cache when it comes or goes.
file(WRITE ${PROJECT_BINARY_DIR}/packaging/runtime/triggers "activate-noawait ldconfig\n")
# Its symbols file (dpkg-gensymbols from the built library, every symbol of this version, on
# the template's header), so that a program built against the package depends on the
# library's version it needs.
set(XQ_DEB_RUNTIME_CONTROL ${PROJECT_BINARY_DIR}/packaging/runtime/conffiles ${PROJECT_BINARY_DIR}/packaging/runtime/triggers)
find_program(XQ_DPKG_GENSYMBOLS dpkg-gensymbols)
if(XQ_DPKG_GENSYMBOLS)
  configure_file(packaging/symbols.in ${PROJECT_BINARY_DIR}/packaging/symbols.template @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/runtime/symbols
    COMMAND ${XQ_DPKG_GENSYMBOLS} -q -plibxq-scriptutil${PROJECT_VERSION_MAJOR} -v${PROJECT_VERSION}
            -I${PROJECT_BINARY_DIR}/packaging/symbols.template
            -e$<TARGET_FILE:xq_scriptutil> -O${PROJECT_BINARY_DIR}/packaging/runtime/symbols
    DEPENDS xq_scriptutil ${PROJECT_BINARY_DIR}/packaging/symbols.template VERBATIM)
  add_custom_target(xq_deb_symbols ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/runtime/symbols)
  list(APPEND XQ_DEB_RUNTIME_CONTROL ${PROJECT_BINARY_DIR}/packaging/runtime/symbols)
endif()

set(CPACK_PACKAGE_CONTACT "xq_scriptutil developers <xq-scriptutil@example.org>" CACHE STRING
    "Maintainer of the Debian packages")

# One package per component group; the group is named for its main component, and the
# settings join the library's package. Each package carries the copyright file and
# changelog where Debian looks for them.
set(XQ_DEB_PACKAGES runtime libxq-scriptutil1 dev libxq-scriptutil-dev tool xqscript)
set(XQ_DEB_COMPONENTS runtime debsettings dev tool)
if(TARGET xq_scriptutil_python)
  list(APPEND XQ_DEB_PACKAGES python python3-xq-scriptutil)
  list(APPEND XQ_DEB_COMPONENTS python)
endif()
# The Debian changelog comes from CHANGELOG.md.
include(cmake/XqDebChangelog.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
xq_deb_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/packaging/changelog "${CPACK_PACKAGE_CONTACT}")
# Compressed without a time stamp (gzip -n), which would otherwise be later than the entry's day.
find_program(XQ_GZIP gzip REQUIRED)
execute_process(COMMAND ${XQ_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/packaging/changelog
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)
foreach(component ${XQ_DEB_COMPONENTS})
  string(TOUPPER ${component} COMPONENT)
  set(CPACK_COMPONENT_${COMPONENT}_GROUP ${component})
endforeach()
set(CPACK_COMPONENT_DEBSETTINGS_GROUP runtime)
while(XQ_DEB_PACKAGES)
  list(POP_FRONT XQ_DEB_PACKAGES group package)
  string(TOUPPER ${group} GROUP)
  set(CPACK_DEBIAN_${GROUP}_PACKAGE_NAME ${package})
  install(FILES packaging/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${group} EXCLUDE_FROM_ALL)
endwhile()

set(CPACK_PACKAGE_NAME xq-scriptutil)
set(CPACK_PACKAGE_VENDOR "xq_scriptutil developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX ${XQ_DEB_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL ${XQ_DEB_COMPONENTS})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
# dpkg-shlibdeps runs in each package's staging directory; the library's is beside it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ../runtime/usr/${CMAKE_INSTALL_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")

set(XQ_DEB_EXACT "libxq-scriptutil1 (= ${PROJECT_VERSION}-1)")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${XQ_DEB_RUNTIME_CONTROL})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${XQ_DEB_EXACT}, libace-dev, libexpat1-dev")
set(CPACK_DEBIAN_DEV_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "${XQ_DEB_EXACT}")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
# The module is built for one interpreter's ABI: the package names that Python version.
if(TARGET xq_scriptutil_python)
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print('%d.%d' % sys.version_info[:2])"
                  OUTPUT_VARIABLE XQ_DEB_PYTHON_VERSION OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "^3\\.([0-9]+)$" "\\1" XQ_DEB_PYTHON_MINOR "${XQ_DEB_PYTHON_VERSION}")
  math(EXPR XQ_DEB_PYTHON_NEXT "${XQ_DEB_PYTHON_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "${XQ_DEB_EXACT}, python3 (>= ${XQ_DEB_PYTHON_VERSION}), python3 (<< 3.${XQ_DEB_PYTHON_NEXT})")
endif()

# The first line of each is the package's synopsis; an empty line parts paragraphs.
set(XQ_DEB_ABOUT "xq_scriptutil reads and writes the MML configuration scripts of a network
management server's import and export tasks: commands, headers, check codes,
escaping, enumerations, file names, slot renumbering and passwords.")
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "MML configuration script library
${XQ_DEB_ABOUT}

This package holds the shared library and its default installation root.")
set(CPACK_DEBIAN_DEV_DESCRIPTION "MML configuration script library (development files)
${XQ_DEB_ABOUT}

This package holds the headers, the CMake package and the pkg-config file.")
set(CPACK_DEBIAN_TOOL_DESCRIPTION "check, compare, build and repair MML configuration scripts
xqscript checks scripts as an import reads them, prints their commands as JSON
or MML, builds scripts from JSON, compares two scripts command by command,
converts encodings, and seals and verifies check codes.")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "MML configuration script library (Python 3 module)
${XQ_DEB_ABOUT}

This package holds the Python 3 module.")
# CPack's own default summary: the DEB generator then puts no common line before each
# package's own synopsis.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
include(CPack)
