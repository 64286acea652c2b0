# zeltcrypt_version_resource(TARGET FILE TYPE DESCRIPTION [MANIFEST]): a
# VERSIONINFO resource for TARGET on Windows (FILE its file name, TYPE
# VFT_DLL or VFT_APP), and with MANIFEST the application manifest; and the
# image version in the PE header.
function(zeltcrypt_version_resource target file type description)
  if(NOT WIN32)
    return()
  endif()
  file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright REGEX "^Copyright" LIMIT_COUNT 1)
  set(ZELTCRYPT_RC_FILE ${file})
  set(ZELTCRYPT_RC_TYPE ${type})
  set(ZELTCRYPT_RC_DESCRIPTION ${description})
  set(ZELTCRYPT_RC_COPYRIGHT ${copyright})
  set(ZELTCRYPT_RC_EXTRA "")
  if(ARGC GREATER 4)
    configure_file(${ARGV4} ${CMAKE_CURRENT_BINARY_DIR}/${file}.manifest @ONLY)
    set(ZELTCRYPT_RC_EXTRA "1 24 \"${file}.manifest\"")  # RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/Version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${file}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${file}.rc)
  # The PE header's image version, which tools read without the resource.
  # CMake writes 0.0 for a target without VERSION, and VERSION on a program
  # would give it a versioned file name and a link; given with the
  # libraries, these flags come after CMake's and win.
  target_link_libraries(${target} PRIVATE
    -Wl,--major-image-version,${PROJECT_VERSION_MAJOR},--minor-image-version,${PROJECT_VERSION_MINOR})
endfunction()
