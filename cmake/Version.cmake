# The version of this build. The header holds the release's numbers and,
# past a release, its pre-release word (ZELTCRYPT_VERSION_STRING "1.3.0-dev");
# scripts/release writes it there, once. A build past a release adds the
# commit: from the checkout when the source is one, else from the file
# .commit ("COUNT HASH") that an export of the tree carries.
#   PROJECT_VERSION           1.3.0
#   ZELTCRYPT_VERSION_BUILD   the commits up to this one past a release, else 0
#   ZELTCRYPT_VERSION_FULL    SemVer: 1.3.0-dev.136+g7d4e338, or 1.3.0
#   ZELTCRYPT_VERSION_DEBIAN  1.3.0~dev136.g7d4e338 (also pkg-config's)
#   ZELTCRYPT_VERSION_PYTHON  PEP 440: 1.3.0.dev136+g7d4e338
#   ZELTCRYPT_VERSION_NUGET   1.3.0-dev0136 (SemVer 1, which nuget 2.8 takes)
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../zeltcrypt/zeltcrypt.h version_lines
  REGEX "^#define ZELTCRYPT_VERSION_(MAJOR|MINOR|PATCH|STRING) ")
foreach(line ${version_lines})
  if(line MATCHES "^#define ZELTCRYPT_VERSION_([A-Z]+) +([0-9]+)$")
    set(zeltcrypt_version_${CMAKE_MATCH_1} ${CMAKE_MATCH_2})
  elseif(line MATCHES "^#define ZELTCRYPT_VERSION_STRING \"[0-9.]+(-([a-z]+))?\"$")
    set(ZELTCRYPT_PRERELEASE "${CMAKE_MATCH_2}")
  endif()
endforeach()
set(zeltcrypt_numbers ${zeltcrypt_version_MAJOR}.${zeltcrypt_version_MINOR}.${zeltcrypt_version_PATCH})

function(zeltcrypt_version_forms source)
  set(count 0)
  set(hash "")
  if(ZELTCRYPT_PRERELEASE)
    find_package(Git QUIET)
    if(GIT_FOUND)
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source} rev-parse --show-toplevel
        OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE no_git ERROR_QUIET)
    else()
      set(no_git 1)
    endif()
    # The source folder itself is a checkout, not just inside one.
    if(NOT no_git AND top STREQUAL source)
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source} rev-list --count HEAD
        OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE)
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source} rev-parse --short=7 HEAD
        OUTPUT_VARIABLE hash OUTPUT_STRIP_TRAILING_WHITESPACE)
      execute_process(COMMAND ${GIT_EXECUTABLE} -C ${source} rev-parse --absolute-git-dir
        OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE)
      # A new commit configures again.
      if(EXISTS ${git_dir}/logs/HEAD AND NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${git_dir}/logs/HEAD)
      endif()
    elseif(EXISTS ${source}/.commit)
      file(STRINGS ${source}/.commit commit LIMIT_COUNT 1)
      if(commit MATCHES "^([0-9]+) ([0-9a-f]+)$")
        set(count ${CMAKE_MATCH_1})
        set(hash ${CMAKE_MATCH_2})
      endif()
      if(NOT CMAKE_SCRIPT_MODE_FILE)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source}/.commit)
      endif()
    endif()
  endif()
  set(numbers ${zeltcrypt_numbers})
  if(NOT ZELTCRYPT_PRERELEASE)
    set(full ${numbers})
    set(debian ${numbers})
    set(python ${numbers})
    set(nuget ${numbers})
  elseif(hash)
    set(full ${numbers}-${ZELTCRYPT_PRERELEASE}.${count}+g${hash})
    set(debian ${numbers}~${ZELTCRYPT_PRERELEASE}${count}.g${hash})
    set(python ${numbers}.${ZELTCRYPT_PRERELEASE}${count}+g${hash})
    # nuget 2.8 takes SemVer 1 only, which orders pre-releases as words:
    # the count zero-filled, so that dev0137 comes before dev1000.
    string(LENGTH "${count}" digits)
    set(filled ${count})
    while(digits LESS 4)
      string(PREPEND filled 0)
      math(EXPR digits "${digits} + 1")
    endwhile()
    set(nuget ${numbers}-${ZELTCRYPT_PRERELEASE}${filled})
  else()
    set(full ${numbers}-${ZELTCRYPT_PRERELEASE})
    set(debian ${numbers}~${ZELTCRYPT_PRERELEASE})
    set(python ${numbers}.${ZELTCRYPT_PRERELEASE}0)
    set(nuget ${numbers}-${ZELTCRYPT_PRERELEASE})
  endif()
  set(ZELTCRYPT_VERSION_BUILD ${count} PARENT_SCOPE)
  set(ZELTCRYPT_VERSION_COMMIT "${hash}" PARENT_SCOPE)
  set(ZELTCRYPT_VERSION_FULL ${full} PARENT_SCOPE)
  set(ZELTCRYPT_VERSION_DEBIAN ${debian} PARENT_SCOPE)
  set(ZELTCRYPT_VERSION_PYTHON ${python} PARENT_SCOPE)
  set(ZELTCRYPT_VERSION_NUGET ${nuget} PARENT_SCOPE)
endfunction()
