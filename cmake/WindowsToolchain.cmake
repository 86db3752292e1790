# The toolchain file of the Windows preset (CMakePresets.json): the one scripts/windows-toolchain made
# in its cache folder, found by asking the script. The toolchain must be complete; build it with
#   scripts/windows-toolchain
get_filename_component(_quorvane_source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
execute_process(COMMAND ${_quorvane_source}/scripts/windows-toolchain --prefix
  OUTPUT_VARIABLE _quorvane_prefix OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _quorvane_complete)
if(NOT _quorvane_complete EQUAL 0)
  message(FATAL_ERROR "The Windows toolchain in ${_quorvane_prefix} is not complete: run scripts/windows-toolchain")
endif()
include(${_quorvane_prefix}/toolchain.cmake)
unset(_quorvane_source)
unset(_quorvane_prefix)
unset(_quorvane_complete)
