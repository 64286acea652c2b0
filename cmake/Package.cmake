# Release packages with CPack: on Linux four Debian packages (libzeltcrypt1,
# libzeltcrypt-dev, zeltcrypt, python3-zeltcrypt) from the install
# components, on Windows one zip. `bash scripts/check package` builds,
# lints, installs and checks them.
set(ZELTCRYPT_MAINTAINER "The zeltcrypt authors <maintainers@users.noreply.c-seed-142a8d67.example>")
set(CPACK_PACKAGE_NAME zeltcrypt)
set(CPACK_PACKAGE_VENDOR "The zeltcrypt authors")
set(CPACK_PACKAGE_CONTACT ${ZELTCRYPT_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)

if(WIN32)
  # Windows' own line ends for the text files, which Notepad shows as lines.
  function(zeltcrypt_install_crlf source destination)
    get_filename_component(name ${source} NAME)
    file(READ ${source} content)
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
      set(text ${PROJECT_BINARY_DIR}/man-text/${name}.txt)
      add_custom_command(OUTPUT ${text}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man-text
        COMMAND ${GROFF} -man -Tascii -P-cbou ${PROJECT_SOURCE_DIR}/${page} | sed "s/$/\r/" > ${text}
        DEPENDS ${PROJECT_SOURCE_DIR}/${page} VERBATIM)
      list(APPEND texts ${text})
    endforeach()
    add_custom_target(manual_texts ALL DEPENDS ${texts})
    install(FILES ${texts} DESTINATION man COMPONENT runtime)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/zeltcrypt/zeltcrypt.def DESTINATION ${CMAKE_INSTALL_LIBDIR}
    COMPONENT development)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME zeltcrypt-${PROJECT_VERSION}-win64)
  # Every entry dated at the commit (SOURCE_DATE_EPOCH), not at the build,
  # so that two builds give the same bytes.
  set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/ZipDates.cmake)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
else()
  # Each package carries its licence (machine-readable, SPDX identifier MIT)
  # and a changelog, as Debian policy asks, made from CHANGELOG.md; the
  # copyright's date is that of the commit (SOURCE_DATE_EPOCH), so that two
  # builds give the same bytes.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REGEX REPLACE "\n([^\n])" "\n \\1" licence "${licence}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${PROJECT_BINARY_DIR}/debian/copyright @ONLY)
  file(APPEND ${PROJECT_BINARY_DIR}/debian/copyright " ${licence}")
  include(${CMAKE_CURRENT_LIST_DIR}/Changelog.cmake)
  zeltcrypt_debian_changelog(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/debian/changelog
    "${ZELTCRYPT_MAINTAINER}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND gzip -9n -c ${PROJECT_BINARY_DIR}/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)

  foreach(pair runtime:libzeltcrypt1 development:libzeltcrypt-dev tool:zeltcrypt python:python3-zeltcrypt)
    string(REPLACE ":" ";" pair ${pair})
    list(GET pair 0 component)
    list(GET pair 1 package)
    install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
      DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    string(TOUPPER ${component} upper)
    set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  endforeach()

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime development tool python)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZELTCRYPT_MAINTAINER})
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://zeltcrypt.example/")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/zeltcrypt)
  # A shlibs file and the ldconfig trigger for the library package.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  file(WRITE ${PROJECT_BINARY_DIR}/debian/triggers "activate-noawait ldconfig\n")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/triggers)

  set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3:any, libzeltcrypt1 (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libzeltcrypt1 (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "libzeltcrypt1 (= ${PROJECT_VERSION})")
  # The first line is the synopsis; CPack indents the rest and marks the
  # empty lines as Debian wants them.
  set(about "zeltcrypt turns a key text and a password of at most 24 characters into
a printable text (the password filled with spaces to whole blocks,
enciphered with IDEA in CBC mode, as Base64), and back.")
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "library keeping short passwords in a reversible, enciphered form
${about}

This package holds the shared library.")
  set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "development files for libzeltcrypt
${about}

This package holds the header, the CMake package, the pkg-config file
and the manual pages of EncryptPassword and DecryptPassword.")
  set(CPACK_DEBIAN_TOOL_DESCRIPTION "command-line tool for stored password texts
${about}

This package holds the zeltcrypt program, which encrypts, decrypts,
rekeys and checks such texts a line at a time.")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python module for zeltcrypt password texts
${about}

This package holds the zeltcrypt module for Python 3, which calls the
library's two exports through ctypes.")
endif()

include(CPack)
