include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/quor)
install(TARGETS quor EXPORT quor INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/quor TYPE INCLUDE)

# The codec libraries are private to a shared library, so the package has nothing else to find.
install(EXPORT quor NAMESPACE quor:: FILE quor-config.cmake DESTINATION ${package_folder})
write_basic_package_version_file(quor-config-version.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/quor-config-version.cmake DESTINATION ${package_folder})

# Relative to the file itself, so that it holds under whatever prefix is chosen when installing.
set(pkgconfig_folder ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH pkgconfig_to_include ${pkgconfig_folder} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/quor.pc.in quor.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/quor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
