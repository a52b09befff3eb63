# Installs the library as a namespaced CMake package (find_package(MzExport)) with a
# version file, and a pkg-config file.
include(CMakePackageConfigHelpers)

set(MZ_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/MzExport)

install(EXPORT MzExportTargets
  NAMESPACE MzExport::
  FILE MzExportTargets.cmake
  DESTINATION ${MZ_CMAKE_INSTALL_DIR})
# The dialog library has a target file of its own, so that a consumer of the export
# library alone needs no Qt.
install(EXPORT MzExportDialogTargets
  NAMESPACE MzExport::
  FILE MzExportDialogTargets.cmake
  DESTINATION ${MZ_CMAKE_INSTALL_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/MzExportConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/MzExportConfig.cmake
  INSTALL_DESTINATION ${MZ_CMAKE_INSTALL_DIR})
# Before 1.0 every minor version may break the interface: find_package(MzExport 0.1)
# accepts 0.1.x only. From 1.0 on, any later version of the same major version.
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(MZ_VERSION_COMPATIBILITY SameMinorVersion)
else()
  set(MZ_VERSION_COMPATIBILITY SameMajorVersion)
endif()
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/MzExportConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY ${MZ_VERSION_COMPATIBILITY})
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/MzExportConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/MzExportConfigVersion.cmake
  DESTINATION ${MZ_CMAKE_INSTALL_DIR})

# The .pc file finds the prefix relative to its own place, so the installed tree can be moved
# (and installed with --prefix).
file(RELATIVE_PATH MZ_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
configure_file(${CMAKE_CURRENT_LIST_DIR}/mzexport.pc.in ${CMAKE_CURRENT_BINARY_DIR}/mzexport.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/mzexport.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
configure_file(${CMAKE_CURRENT_LIST_DIR}/mzexport-dialog.pc.in ${CMAKE_CURRENT_BINARY_DIR}/mzexport-dialog.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/mzexport-dialog.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
