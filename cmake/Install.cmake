# The CMake package and the pkg-config file of the installed library; the
# library itself, the tool and the Python module are installed beside
# their targets, in the components that the Debian packages follow:
#   runtime      the shared library with its SONAME link (the DLL on Windows)
#   development  the header, the .so link or import libraries, the CMake
#                package, zeltcrypt.pc and the manual pages of section 3
#   tool         the zeltcrypt program, its manual page and completions
#   python       the Python module
include(CMakePackageConfigHelpers)

set(ZELTCRYPT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zeltcrypt)
install(EXPORT zeltcryptTargets NAMESPACE zeltcrypt:: DESTINATION ${ZELTCRYPT_CMAKE_DIR}
  COMPONENT development)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/zeltcryptConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zeltcryptConfig.cmake
  INSTALL_DESTINATION ${ZELTCRYPT_CMAKE_DIR} PATH_VARS CMAKE_INSTALL_LIBDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zeltcryptConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zeltcryptConfig.cmake
  ${PROJECT_BINARY_DIR}/zeltcryptConfigVersion.cmake
  DESTINATION ${ZELTCRYPT_CMAKE_DIR} COMPONENT development)

# The prefix as Debian's own .pc files give it (/usr in the package), so
# that a link or a sysroot reaches the same files; only the Windows zip,
# which is unpacked anywhere, has it relative to the .pc file.
if(WIN32)
  file(RELATIVE_PATH to_prefix /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
  set(ZELTCRYPT_PC_PREFIX "\${pcfiledir}/${to_prefix}")
else()
  set(ZELTCRYPT_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/zeltcrypt.pc.in ${PROJECT_BINARY_DIR}/zeltcrypt.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zeltcrypt.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)



