# cmake -DFORM=full|debian|python|nuget|commit -P cmake/PrintVersion.cmake:
# the version of this source tree in one form, as its build gives it; commit
# is the line that an export's .commit file holds (empty for a release).
include(${CMAKE_CURRENT_LIST_DIR}/Version.cmake)
get_filename_component(source ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
zeltcrypt_version_forms(${source})
string(TOUPPER "${FORM}" form)
if(form STREQUAL "COMMIT")
  if(ZELTCRYPT_VERSION_COMMIT)
    execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${ZELTCRYPT_VERSION_BUILD} ${ZELTCRYPT_VERSION_COMMIT}")
  endif()
else()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${ZELTCRYPT_VERSION_${form}}")
endif()
