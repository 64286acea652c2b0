# Installs, in three components that the Debian packages follow:
#   runtime      the shared library with its SONAME link (the DLL on Windows)
#   development  the header, the .so link or import libraries, the CMake
#                package, zeltcrypt.pc and the manual pages of section 3
#   tool         the zeltcrypt program (tools/CMakeLists.txt)
include(CMakePackageConfigHelpers)

set(ZELTCRYPT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zeltcrypt)
install(TARGETS zeltcrypt EXPORT zeltcryptTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
if(WIN32 AND CMAKE_DLLTOOL)
  install(FILES ${PROJECT_BINARY_DIR}/zeltcrypt/zeltcrypt.lib DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT development)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/zeltcrypt/zeltcrypt.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zeltcrypt COMPONENT development)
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

# zeltcrypt_install_manual(PAGE SECTION COMPONENT): a manual page, compressed
# as Debian wants it (gzip -9n: no name, no time, the same bytes every time).
function(zeltcrypt_install_manual page section component)
  get_filename_component(name ${page} NAME)
  set(gz ${PROJECT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9n -c ${page} > ${gz}
    DEPENDS ${page} VERBATIM)
  add_custom_target(manual_${name} ALL DEPENDS ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()

if(NOT WIN32)
  zeltcrypt_install_manual(${PROJECT_SOURCE_DIR}/docs/man/EncryptPassword.3 3 development)
  zeltcrypt_install_manual(${PROJECT_SOURCE_DIR}/docs/man/DecryptPassword.3 3 development)
endif()
