# The toolchain file of the Windows preset (CMakePresets.json): the one scripts/windows-toolchain made
# in its cache folder. The folder is $QUORVANE_WINDOWS_TOOLCHAIN when that is set (another complete
# cache), otherwise the one `scripts/windows-toolchain --prefix` names. The toolchain must be complete;
# build it with
#   scripts/windows-toolchain
get_filename_component(_quorvane_source ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
if(DEFINED ENV{QUORVANE_WINDOWS_TOOLCHAIN} AND NOT "$ENV{QUORVANE_WINDOWS_TOOLCHAIN}" STREQUAL "")
  set(_quorvane_prefix "$ENV{QUORVANE_WINDOWS_TOOLCHAIN}")
  if(EXISTS "${_quorvane_prefix}/.complete")
    set(_quorvane_complete 0)
  else()
    set(_quorvane_complete 1)
  endif()
else()
  execute_process(COMMAND ${_quorvane_source}/scripts/windows-toolchain --prefix
    OUTPUT_VARIABLE _quorvane_prefix OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _quorvane_complete)
endif()
if(NOT _quorvane_complete EQUAL 0)
  message(FATAL_ERROR "The Windows toolchain in ${_quorvane_prefix} is not complete: run scripts/windows-toolchain")
endif()
include(${_quorvane_prefix}/toolchain.cmake)
unset(_quorvane_source)
unset(_quorvane_prefix)
unset(_quorvane_complete)
