# vortane_split_debug_info(OBJCOPY PREFIX FILE...), run by the install: moves
# the debug sections of each installed FILE (relative to PREFIX) into
# FILE.debug beside it and leaves in FILE only a debug link to it, the way
# gdb looks for separate debug information.
function(vortane_split_debug_info objcopy prefix)
  foreach(file IN LISTS ARGN)
    set(path ${prefix}/${file})
    get_filename_component(directory ${path} DIRECTORY)
    get_filename_component(name ${path} NAME)
    message(STATUS "Splitting debug information: ${path}.debug")
    execute_process(COMMAND ${objcopy} --only-keep-debug ${name} ${name}.debug
      COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY ${directory})
    execute_process(COMMAND ${objcopy} --strip-all --add-gnu-debuglink=${name}.debug ${name}
      COMMAND_ERROR_IS_FATAL ANY WORKING_DIRECTORY ${directory})
  endforeach()
endfunction()
