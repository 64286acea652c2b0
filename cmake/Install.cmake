# Installs the shared library, its header, a CMake package giving the
# imported target zeltcrypt::zeltcrypt, and a pkg-config file.
include(CMakePackageConfigHelpers)

set(ZELTCRYPT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zeltcrypt)
install(TARGETS zeltcrypt EXPORT zeltcryptTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(WIN32 AND CMAKE_DLLTOOL)
  install(FILES ${PROJECT_BINARY_DIR}/zeltcrypt/zeltcrypt.lib DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/zeltcrypt/zeltcrypt.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zeltcrypt)
install(EXPORT zeltcryptTargets NAMESPACE zeltcrypt:: DESTINATION ${ZELTCRYPT_CMAKE_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zeltcryptConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zeltcryptConfig.cmake
  INSTALL_DESTINATION ${ZELTCRYPT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zeltcryptConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zeltcryptConfig.cmake
  ${PROJECT_BINARY_DIR}/zeltcryptConfigVersion.cmake
  DESTINATION ${ZELTCRYPT_CMAKE_DIR})

# Relative to the .pc file, so that the installed tree can be moved.
file(RELATIVE_PATH ZELTCRYPT_PC_TO_PREFIX /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
configure_file(${CMAKE_CURRENT_LIST_DIR}/zeltcrypt.pc.in ${PROJECT_BINARY_DIR}/zeltcrypt.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zeltcrypt.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
