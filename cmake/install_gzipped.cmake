# install_gzipped(<file> <destination> <component>): installs <file>.gz,
# compressed as Debian keeps manual pages and changelogs (gzip -9n: no name,
# no time stamp, so the package is the same from one build to the next). The
# component is left out of a plain `cmake --install`.
function(install_gzipped file destination component)
  get_filename_component(name ${file} NAME)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  install(CODE "
    execute_process(COMMAND gzip -9n -c \"${file}\" OUTPUT_FILE \"${compressed}\" COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\" TYPE FILE FILES \"${compressed}\")
  " COMPONENT ${component} EXCLUDE_FROM_ALL)
endfunction()
