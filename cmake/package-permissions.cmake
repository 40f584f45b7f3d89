# Run by CPack on the staged files, before it packs them (CPACK_PRE_BUILD_SCRIPTS). The directories that
# the staging install makes follow the umask, so a umask such as 077 would give the package directories
# that only root may enter; Debian's are rwxr-xr-x. The files already have their modes from the install
# rules.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}")
    file(CHMOD "${path}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                      WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
