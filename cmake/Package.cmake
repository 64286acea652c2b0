# The Windows zip, with CPack. The Debian packages come from debian/, with
# debhelper (dpkg-buildpackage), from the install components of
# cmake/Install.cmake; `bash scripts/check package` builds and checks both.
if(NOT WIN32)
  return()
endif()
set(CPACK_PACKAGE_NAME zeltcrypt)
set(CPACK_PACKAGE_VENDOR "The zeltcrypt authors")
set(CPACK_PACKAGE_CONTACT "The zeltcrypt authors <maintainers@users.noreply.c-seed-142a8d67.example>")
set(CPACK_PACKAGE_VERSION ${ZELTCRYPT_VERSION_FULL})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)

# Windows' own line ends for the text files, which Notepad shows as lines.
function(zeltcrypt_install_crlf source destination)
  get_filename_component(name ${source} NAME)
  file(READ ${source} content)
  if(name STREQUAL "README.txt")
    string(CONFIGURE "${content}" content @ONLY)  # the real names of the zip's files
  endif()
  string(REPLACE "\r\n" "\n" content "${content}")
  string(REPLACE "\n" "\r\n" content "${content}")
  file(WRITE ${PROJECT_BINARY_DIR}/crlf/${destination}/${name} "${content}")
  install(FILES ${PROJECT_BINARY_DIR}/crlf/${destination}/${name} DESTINATION ${destination} COMPONENT runtime)
endfunction()
foreach(text README.md LICENSE CHANGELOG.md SECURITY.md docs/windows/README.txt)
  zeltcrypt_install_crlf(${PROJECT_SOURCE_DIR}/${text} .)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${text})
endforeach()
# The manual pages as plain text, for a machine without man.
find_program(GROFF groff)
if(GROFF)
  foreach(page tools/zeltcrypt.1 docs/man/EncryptPassword.3 docs/man/DecryptPassword.3)
    get_filename_component(name ${page} NAME_WE)
    zeltcrypt_versioned_manual(${PROJECT_SOURCE_DIR}/${page} versioned)
    set(text ${PROJECT_BINARY_DIR}/man-text/${name}.txt)
    add_custom_command(OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man-text
      COMMAND ${GROFF} -man -Tascii -P-cbou ${versioned} | sed "s/$/\r/" > ${text}
      DEPENDS ${versioned} VERBATIM)
    list(APPEND texts ${text})
  endforeach()
  add_custom_target(manual_texts ALL DEPENDS ${texts})
  install(FILES ${texts} DESTINATION man COMPONENT runtime)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/zeltcrypt/zeltcrypt.def DESTINATION ${CMAKE_INSTALL_LIBDIR}
  COMPONENT development)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME zeltcrypt-${ZELTCRYPT_VERSION_FULL}-win64)
# Every entry dated at the commit (SOURCE_DATE_EPOCH), not at the build,
# so that two builds give the same bytes.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ZipDates.cmake)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)

include(CPack)
