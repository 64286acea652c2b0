# zeltcrypt_versioned_manual(PAGE OUT): PAGE as the build ships it, its title
# line naming this build's version (1.3.0-dev.N+gHASH past a release) in
# place of the one written in the source; OUT is set to the copy's path.
function(zeltcrypt_versioned_manual page out)
  get_filename_component(name ${page} NAME)
  file(READ ${page} text)
  # .TH NAME SECTION "date" "zeltcrypt VERSION" "manual"
  string(REGEX REPLACE "^(\\.TH [^\"\n]*\"[^\"\n]*\" \"zeltcrypt )[^\"\n]*\"" "\\1${ZELTCRYPT_VERSION_FULL}\""
    text "${text}")
  file(WRITE ${PROJECT_BINARY_DIR}/man/source/${name} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
  set(${out} ${PROJECT_BINARY_DIR}/man/source/${name} PARENT_SCOPE)
endfunction()

# zeltcrypt_install_manual(PAGE SECTION COMPONENT): a manual page, compressed
# as Debian wants it (gzip -9n: no name, no time, the same bytes every time).
function(zeltcrypt_install_manual page section component)
  get_filename_component(name ${page} NAME)
  zeltcrypt_versioned_manual(${page} versioned)
  set(gz ${PROJECT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
    COMMAND gzip -9n -c ${versioned} > ${gz}
    DEPENDS ${versioned} VERBATIM)
  add_custom_target(manual_${name} ALL DEPENDS ${gz})
  install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endfunction()
