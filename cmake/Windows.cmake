# The Windows build, cross-compiled with the toolchain file of scripts/windows-toolchain
# (`cmake --preset windows`): where its programs go, how its tests run (under Wine), what every program
# carries (the version resource and the icon), and the folder the client is installed as, which the
# setup program and the portable zip are made from. Included by the top CMakeLists.txt before the
# folders; quorvane_windows_finish() runs after them.

if(DEFINED QUORVANE_BUILD_SERVER AND QUORVANE_BUILD_SERVER)
  message(FATAL_ERROR "The server is a Linux program: configure the Windows build with "
    "-DQUORVANE_BUILD_SERVER=OFF (cmake --preset windows does)")
endif()
set(QUORVANE_BUILD_SERVER OFF CACHE BOOL "build the local platform server")
if(NOT QUORVANE_WINDOWS_TOOLCHAIN)
  message(FATAL_ERROR "Configure the Windows build with the toolchain file of scripts/windows-toolchain "
    "(cmake --preset windows)")
endif()

# Windows 10 and later, as Qt 6; windows.h without its rarely used parts and without min and max.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)

# -O2 as the Linux build: at -O3 GCC 12 reports a false -Wrestrict inside std::string's operator+.
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")

# Every program of the build beside the libraries and plugins it loads (staged below), as in the
# installed folder: the tests find libcurl, OpenSSL's module and Qt's plugins where the client does.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

# ctest runs the programs under Wine, in a Wine prefix of this build's own.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/wine-run --prefix ${PROJECT_BINARY_DIR}/wine-prefix)
endif()

# The Linux build's server, which the end-to-end tests of the Windows client run on loopback
# (tests/support/ServerProcessWine.cpp); scripts/windows-build builds it first.
set(QUORVANE_LINUX_SERVER "${PROJECT_SOURCE_DIR}/build/server/quorvane-server" CACHE FILEPATH
  "the Linux quorvane-server that the Windows end-to-end tests run")

set(QUORVANE_QT_TRANSLATIONS "/usr/share/qt6/translations" CACHE PATH
  "where Qt's translations are (Debian's qt6-translations-l10n)")

# --- the files that go with the program: "source|folder" (folder relative to the program's) ---------
set(_tc ${QUORVANE_WINDOWS_TOOLCHAIN})
set(QUORVANE_WINDOWS_RUNTIME
  "${_tc}/bin/Qt6Core.dll|."
  "${_tc}/bin/Qt6Gui.dll|."
  "${_tc}/bin/Qt6Widgets.dll|."
  "${_tc}/bin/libcurl.dll|."
  "${_tc}/bin/libcrypto-3-x64.dll|."
  "${_tc}/bin/libssl-3-x64.dll|."
  "${_tc}/bin/libstdc++-6.dll|."
  "${_tc}/bin/libgcc_s_seh-1.dll|."
  "${_tc}/bin/libwinpthread-1.dll|."
  "${_tc}/plugins/platforms/qwindows.dll|platforms"
  "${_tc}/plugins/styles/qwindowsvistastyle.dll|styles"
  "${_tc}/lib/ossl-modules/legacy.dll|ossl-modules"
  "${QUORVANE_QT_TRANSLATIONS}/qtbase_zh_CN.qm|translations"
  "${PROJECT_BINARY_DIR}/windows/qt.conf|.")
# Only the tests need these.
set(QUORVANE_WINDOWS_TEST_RUNTIME
  "${_tc}/bin/Qt6Test.dll|."
  "${_tc}/plugins/platforms/qoffscreen.dll|platforms")
unset(_tc)

# Qt's folders relative to the program: its plugins beside it, its translations in "translations".
file(WRITE ${PROJECT_BINARY_DIR}/windows/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")

# --- the version resource and the icon, in every program ----------------------------------------------
find_program(QUORVANE_CONVERT NAMES convert-im6.q16 convert REQUIRED)
set(_icons)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND _icons ${PROJECT_SOURCE_DIR}/packaging/icons/hicolor/${size}x${size}/apps/quorvane.png)
endforeach()
set(QUORVANE_ICO ${PROJECT_BINARY_DIR}/windows/quorvane.ico)
add_custom_command(OUTPUT ${QUORVANE_ICO}
  COMMAND ${QUORVANE_CONVERT} ${_icons} ${QUORVANE_ICO}
  DEPENDS ${_icons}
  COMMENT "The program's icon from packaging/icons")
unset(_icons)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/quorvane.rc.in ${PROJECT_BINARY_DIR}/windows/quorvane.rc @ONLY)
# One object for all programs: a resource in a static library would never be linked in.
add_library(quorvane_windows_resource OBJECT ${PROJECT_BINARY_DIR}/windows/quorvane.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/windows/quorvane.rc PROPERTIES OBJECT_DEPENDS ${QUORVANE_ICO})

# The executables of `dir` and of the folders below it.
function(quorvane_executables dir out)
  set(found)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    quorvane_executables(${subdir} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Copies the "source|folder" entries of `list` into `root` when `target` builds.
function(quorvane_stage_files target root)
  set(commands)
  foreach(entry ${ARGN})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 source)
    list(GET parts 1 folder)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory ${root}/${folder}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${root}/${folder}/)
  endforeach()
  add_custom_target(${target} ALL ${commands} COMMENT "Libraries, plugins and translations beside the programs")
endfunction()

function(quorvane_windows_finish)
  quorvane_executables(${PROJECT_SOURCE_DIR} programs)
  foreach(program ${programs})
    target_link_libraries(${program} PRIVATE quorvane_windows_resource)
  endforeach()
  quorvane_stage_files(quorvane_windows_runtime ${PROJECT_BINARY_DIR} ${QUORVANE_WINDOWS_RUNTIME}
    ${QUORVANE_WINDOWS_TEST_RUNTIME})

  # The installed program: the client and what goes with it, nothing of the tests.
  install(TARGETS quorvane-client RUNTIME DESTINATION .)
  foreach(entry ${QUORVANE_WINDOWS_RUNTIME})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 source)
    list(GET parts 1 folder)
    install(FILES ${source} DESTINATION ${folder})
  endforeach()
  install(FILES ${QUORVANE_ICO} DESTINATION .)

  # The setup program and the portable zip, made from that folder (scripts/windows-build runs it).
  set(version ${PROJECT_VERSION})
  set(stage ${PROJECT_BINARY_DIR}/stage/Quorvane-${version})
  set(setup ${PROJECT_BINARY_DIR}/Quorvane-Setup-${version}.exe)
  set(zip ${PROJECT_BINARY_DIR}/Quorvane-${version}-portable.zip)
  find_program(QUORVANE_MAKENSIS makensis)
  find_program(QUORVANE_ZIP zip)
  add_custom_target(windows-package
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/stage ${setup} ${zip}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${stage} --strip
    COMMAND ${QUORVANE_MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${version} -DSTAGE=${stage} -DOUTFILE=${setup}
      ${PROJECT_SOURCE_DIR}/packaging/windows/setup.nsi
    COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/stage ${QUORVANE_ZIP} -q -r -9 ${zip} Quorvane-${version}
    DEPENDS quorvane-client quorvane_windows_runtime
    BYPRODUCTS ${setup} ${zip}
    COMMENT "Quorvane-Setup-${version}.exe and Quorvane-${version}-portable.zip"
    VERBATIM)
endfunction()
