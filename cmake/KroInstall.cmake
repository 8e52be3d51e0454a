# The headers, the libraries and the package file that gives find_package(kro) the target kro::kro.
include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

# The library looks for the sharing module in its own directory, which on Windows is that of the programs.
if(WIN32)
    set(shared_dir ${CMAKE_INSTALL_BINDIR})
else()
    set(shared_dir ${CMAKE_INSTALL_LIBDIR})
endif()
set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/kro)

install(TARGETS kro kro_backends kro_share EXPORT kro LIBRARY DESTINATION ${shared_dir})
install(DIRECTORY include/kro DESTINATION include)
install(EXPORT kro NAMESPACE kro:: FILE kroConfig.cmake DESTINATION ${package_dir})
write_basic_package_version_file(kroConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/kroConfigVersion.cmake DESTINATION ${package_dir})
