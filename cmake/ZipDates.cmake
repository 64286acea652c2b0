# Run by CPack before it packs the zip: every staged file and folder gets the
# commit's time (SOURCE_DATE_EPOCH), or the epoch's start without one.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  set(epoch 0)
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(path IN LISTS staged ITEMS "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  execute_process(COMMAND touch -h -d @${epoch} "${path}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
