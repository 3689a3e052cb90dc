include(CMakePackageConfigHelpers)

install(TARGETS xq_scriptutil EXPORT xq_scriptutilTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/scriptutil platform/include/xqplatform
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT xq_scriptutilTargets NAMESPACE xq_scriptutil::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/xq_scriptutil)

configure_package_config_file(cmake/xq_scriptutilConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/xq_scriptutilConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/xq_scriptutil)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/xq_scriptutilConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/xq_scriptutilConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/xq_scriptutilConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/xq_scriptutil)

# pkg-config: the prefix is found from the file's own place so the tree can move.
file(RELATIVE_PATH XQ_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
string(REGEX REPLACE "/$" "" XQ_PC_TO_PREFIX "${XQ_PC_TO_PREFIX}")
configure_file(cmake/xq_scriptutil.pc.in ${CMAKE_CURRENT_BINARY_DIR}/xq_scriptutil.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/xq_scriptutil.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The default root: configuration files a new installation starts from.
install(DIRECTORY conf/ DESTINATION ${CMAKE_INSTALL_DATADIR}/xq_scriptutil)
