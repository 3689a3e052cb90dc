include(CMakePackageConfigHelpers)

# Components: "runtime" the shared library and the default root, "dev" what a program is
# built with, "tool" the xqscript tool (tools/xqscript), "python" the Python module. The
# packages of cmake/XqPackage.cmake are made of them.
install(TARGETS xq_scriptutil EXPORT xq_scriptutilTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/scriptutil platform/include/xqplatform
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
install(EXPORT xq_scriptutilTargets NAMESPACE xq_scriptutil::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/xq_scriptutil COMPONENT dev)

configure_package_config_file(cmake/xq_scriptutilConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/xq_scriptutilConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/xq_scriptutil)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/xq_scriptutilConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/xq_scriptutilConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/xq_scriptutilConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/xq_scriptutil COMPONENT dev)

# pkg-config: the prefix is found from the file's own place so the tree can move.
file(RELATIVE_PATH XQ_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" XQ_PC_TO_PREFIX "${XQ_PC_TO_PREFIX}")
configure_file(cmake/xq_scriptutil.pc.in ${CMAKE_CURRENT_BINARY_DIR}/xq_scriptutil.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/xq_scriptutil.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)

# The default root: the tables and the configuration files a new installation starts from.
# The settings files (conf/) are their own component: a package puts them below /etc.
set(XQ_ROOT_DIR ${CMAKE_INSTALL_DATADIR}/xq_scriptutil)
install(DIRECTORY conf/ DESTINATION ${XQ_ROOT_DIR} COMPONENT runtime REGEX "/conf/conf$" EXCLUDE)
install(DIRECTORY conf/conf DESTINATION ${XQ_ROOT_DIR} COMPONENT settings)

include(cmake/XqPackage.cmake)
