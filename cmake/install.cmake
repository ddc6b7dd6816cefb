# Installing: the program and its window module, the man page, the desktop entry and its AppStream
# metadata, icons drawn by the program itself, the copyright and changelog, and a Debian package of all of it (CPack).
#
# Included at the end of the top-level CMakeLists.txt, once every target exists. The same file,
# run with `cmake -P`, is the build step that plots the icons' picture (the first block below):
# a custom command cannot portably feed a file to a program's standard input.

if(CMAKE_SCRIPT_MODE_FILE)
  # cmake -DPROGRAM=... -DREPLIES=... -DBATCHES=... -DPICTURE=... [-DEMULATOR=a|b] -P install.cmake
  # Every setting is given, so none that the builder happens to have exported changes the picture.
  set(ENV{HYPOTROCHOID_DISPLAY} none)
  set(ENV{HYPOTROCHOID_ADAPTER} vga)
  set(ENV{HYPOTROCHOID_SPEED} max)
  set(ENV{HYPOTROCHOID_KEY_AFTER} "${BATCHES}")
  set(ENV{HYPOTROCHOID_SCREENSHOT} "${PICTURE}")
  string(REPLACE "|" ";" _emulator "${EMULATOR}")
  file(REMOVE "${PICTURE}")
  execute_process(
    COMMAND ${_emulator} "${PROGRAM}"
    INPUT_FILE "${REPLIES}"
    OUTPUT_VARIABLE _output
    ERROR_VARIABLE _errors
    RESULT_VARIABLE _status)
  if(NOT _status STREQUAL "0" OR NOT EXISTS "${PICTURE}")
    message(FATAL_ERROR
      "Drawing ${PICTURE} failed (status ${_status}):\n${_output}\n${_errors}")
  endif()
  return()
endif()

include(GNUInstallDirs)

# The program looks for its window module at ../lib/hypotrochoid beside its own directory, so
# these two stay fixed whatever the libdir of the system.
set(HYPOTROCHOID_INSTALL_BINDIR bin)
set(HYPOTROCHOID_INSTALL_MODULEDIR lib/hypotrochoid)
set(HYPOTROCHOID_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/hypotrochoid")

set(HYPOTROCHOID_PACKAGE_MAINTAINER "The hypotrochoid authors <hypotrochoid@example.org>"
    CACHE STRING "Maintainer named in the Debian package and its changelog")
# The date of this version's release, for the changelog: fixed, so builds are reproducible.
set(HYPOTROCHOID_RELEASE_DATE "Wed, 23 Dec 2026 12:00:00 +0000")

find_program(HYPOTROCHOID_GZIP gzip REQUIRED)
set(_install_dir "${CMAKE_CURRENT_BINARY_DIR}/install")
file(MAKE_DIRECTORY "${_install_dir}")

# --- The program and its window module -----------------------------------------------------------

install(TARGETS hypotrochoid RUNTIME DESTINATION "${HYPOTROCHOID_INSTALL_BINDIR}")
if(TARGET hypotrochoid_window)
  install(TARGETS hypotrochoid_window LIBRARY DESTINATION "${HYPOTROCHOID_INSTALL_MODULEDIR}")
endif()

# --- Man page, compressed as Debian wants it (-n: no name or time stamp, so reproducible) --------

set(_man_page "${PROJECT_SOURCE_DIR}/docs/hypotrochoid.6")
add_custom_command(
  OUTPUT "${_install_dir}/hypotrochoid.6.gz"
  COMMAND "${CMAKE_COMMAND}" -E copy "${_man_page}" "${_install_dir}/hypotrochoid.6"
  COMMAND "${HYPOTROCHOID_GZIP}" -9nf "${_install_dir}/hypotrochoid.6"
  DEPENDS "${_man_page}"
  COMMENT "Compressing the man page"
  VERBATIM)
install(FILES "${_install_dir}/hypotrochoid.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")

# --- Desktop entry -------------------------------------------------------------------------------

install(FILES "${PROJECT_SOURCE_DIR}/docs/hypotrochoid.desktop"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/applications")

# --- AppStream metadata, so that software centres list it ----------------------------------------

# The component's id is for ever: software centres key reviews and updates on it. Its name is the
# reverse of the project's domain; the desktop entry keeps its short name and is the launchable.
set(HYPOTROCHOID_APPSTREAM_ID org.example.hypotrochoid)
set(HYPOTROCHOID_HOMEPAGE "https://hypotrochoid.example.org/"
    CACHE STRING "The project's home page, named in the AppStream metadata")
set(HYPOTROCHOID_SCREENSHOTS_URL "${HYPOTROCHOID_HOMEPAGE}docs/"
    CACHE STRING "The address of the repository's docs/ folder as published, ending in /")
string(REGEX REPLACE " <.*" "" HYPOTROCHOID_DEVELOPER_NAME "${HYPOTROCHOID_PACKAGE_MAINTAINER}")
# AppStream dates the release as YYYY-MM-DD; the changelog's date above is the one source.
if(NOT HYPOTROCHOID_RELEASE_DATE MATCHES "^[A-Z][a-z][a-z], ([0-9][0-9]) ([A-Z][a-z][a-z]) ([0-9]+) ")
  message(FATAL_ERROR "HYPOTROCHOID_RELEASE_DATE is not an RFC 2822 date")
endif()
set(_release_day_of_month "${CMAKE_MATCH_1}")
set(_release_year "${CMAKE_MATCH_3}")
set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _months "${CMAKE_MATCH_2}" _release_month)
math(EXPR _release_month "${_release_month} + 1" OUTPUT_FORMAT DECIMAL)
string(LENGTH "${_release_month}" _digits)
if(_digits EQUAL 1)
  set(_release_month "0${_release_month}")
endif()
set(HYPOTROCHOID_RELEASE_DAY "${_release_year}-${_release_month}-${_release_day_of_month}")

set(_metainfo "${_install_dir}/${HYPOTROCHOID_APPSTREAM_ID}.metainfo.xml")
configure_file("${PROJECT_SOURCE_DIR}/docs/hypotrochoid.metainfo.xml.in" "${_metainfo}" @ONLY)
install(FILES "${_metainfo}" DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/metainfo")

# --- Icons: the program plots a curve, icon_maker turns the picture into icons -------------------

# Interlocking loops: ten thirds would close after fifteen batches, one colour cycle, so each
# pass lays the same colours on the same loops; 3.333 falls just short of it, so each pass lands
# a pixel further on and the colours thicken into bands.
set(HYPOTROCHOID_ICON_REPLIES "3.333\n30\n")
set(HYPOTROCHOID_ICON_BATCHES 1000)
set(HYPOTROCHOID_ICON_SIZES 16 32 48 64 128 256)

add_executable(icon_maker "${PROJECT_SOURCE_DIR}/tools/icon_maker.cpp")
target_compile_options(icon_maker PRIVATE ${HYPOTROCHOID_WARNINGS})
target_link_libraries(icon_maker PRIVATE PNG::PNG)

set(_icon_dir "${CMAKE_CURRENT_BINARY_DIR}/icons")
file(CONFIGURE OUTPUT "${_icon_dir}/replies" CONTENT "${HYPOTROCHOID_ICON_REPLIES}")
set(_icon_picture "${_icon_dir}/plot.png")
set(_emulator "")
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  string(REPLACE ";" "|" _emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()
# The program itself plots the curve: the same program, built once more without the dependency
# on its window module, which carries the icons and so comes after them.
add_executable(hypotrochoid_icon_plotter $<TARGET_OBJECTS:hypotrochoid_startup>)
target_compile_options(hypotrochoid_icon_plotter PRIVATE ${HYPOTROCHOID_WARNINGS})
target_link_libraries(hypotrochoid_icon_plotter PRIVATE hypotrochoid_plotter)
add_custom_command(
  OUTPUT "${_icon_picture}"
  COMMAND "${CMAKE_COMMAND}"
    "-DPROGRAM=$<TARGET_FILE:hypotrochoid_icon_plotter>"
    "-DREPLIES=${_icon_dir}/replies"
    "-DBATCHES=${HYPOTROCHOID_ICON_BATCHES}"
    "-DPICTURE=${_icon_picture}"
    "-DEMULATOR=${_emulator}"
    -P "${CMAKE_CURRENT_LIST_FILE}"
  DEPENDS hypotrochoid_icon_plotter "${_icon_dir}/replies" "${CMAKE_CURRENT_LIST_FILE}"
  COMMENT "Plotting the icons' curve"
  VERBATIM)

set(_icon_files "")
set(_icon_arguments "")
foreach(_size IN LISTS HYPOTROCHOID_ICON_SIZES)
  set(_icon "${_icon_dir}/${_size}x${_size}/hypotrochoid.png")
  file(MAKE_DIRECTORY "${_icon_dir}/${_size}x${_size}")
  list(APPEND _icon_files "${_icon}")
  list(APPEND _icon_arguments ${_size} "${_icon}")
  install(FILES "${_icon}"
          DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${_size}x${_size}/apps")
endforeach()
add_custom_command(
  OUTPUT ${_icon_files}
  COMMAND icon_maker "${_icon_picture}" ${_icon_arguments}
  DEPENDS icon_maker "${_icon_picture}"
  COMMENT "Making the icons"
  VERBATIM)
# One target makes the icons; whatever else uses them waits for it, so that a parallel build
# never runs the commands twice at once and reads an icon half written.
add_custom_target(hypotrochoid_icons DEPENDS ${_icon_files})

# The window module carries the icons as well, so that a build never installed shows them.
if(TARGET hypotrochoid_window_parts)
  add_executable(icon_embedder "${PROJECT_SOURCE_DIR}/tools/icon_embedder.cpp")
  target_compile_options(icon_embedder PRIVATE ${HYPOTROCHOID_WARNINGS})
  target_link_libraries(icon_embedder PRIVATE PNG::PNG)
  set(_icon_source "${CMAKE_CURRENT_BINARY_DIR}/generated/window_icon_images.cpp")
  add_custom_command(
    OUTPUT "${_icon_source}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
    COMMAND icon_embedder "${_icon_source}" ${_icon_files}
    DEPENDS icon_embedder ${_icon_files}
    COMMENT "Putting the icons in the window module"
    VERBATIM)
  target_sources(hypotrochoid_window_parts PRIVATE "${_icon_source}")
  add_dependencies(hypotrochoid_window_parts hypotrochoid_icons)
endif()

# --- Copyright (Debian's machine-readable format) and changelog ----------------------------------

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/LICENSE" "${PROJECT_SOURCE_DIR}/NOTICE")
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" _license)
file(READ "${PROJECT_SOURCE_DIR}/NOTICE" _notice)
if(NOT _license MATCHES "Copyright \\(c\\) ([^\n]+)\n+(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no line 'Copyright (c) YEAR HOLDER' followed by the licence")
endif()
set(_copyright_holder "${CMAKE_MATCH_1}")
set(_license_text "${CMAKE_MATCH_2}")
if(NOT _notice MATCHES "^(.*[^\n])\n+(    Copyright ([^\n]+)\n.*[^\n])\n*$")
  message(FATAL_ERROR "NOTICE: no indented notice starting with a Copyright line")
endif()
set(_notice_intro "${CMAKE_MATCH_1}")
set(_notice_text "${CMAKE_MATCH_2}")
set(_font_copyright "${CMAKE_MATCH_3}")
# The introduction leads into the notice, which here is the licence paragraph below.
string(REGEX REPLACE ",?[ \n]+which carry this notice:$" "; see the licence below." _notice_intro
       "${_notice_intro}")

# Continuation lines of a field start with a space; an empty one is " .". A common indent of four
# spaces (the notice's) is dropped.
function(_hypotrochoid_field_lines text result)
  string(REGEX REPLACE "[ ]+\n" "\n" text "${text}")
  if(text MATCHES "^    ")
    string(REGEX REPLACE "^    " "" text "${text}")
    string(REGEX REPLACE "\n    " "\n" text "${text}")
  endif()
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n\n" "\n.\n" text "${text}")
  string(REPLACE "\n" "\n " text "${text}")
  set(${result} " ${text}" PARENT_SCOPE)
endfunction()
_hypotrochoid_field_lines("${_license_text}" _license_lines)
_hypotrochoid_field_lines("${_notice_intro}" _notice_intro_lines)
_hypotrochoid_field_lines("${_notice_text}" _notice_lines)
string(REGEX REPLACE "[ ]+" " " _font_copyright "${_font_copyright}")

file(CONFIGURE OUTPUT "${_install_dir}/copyright" @ONLY CONTENT [=[
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: hypotrochoid

Files: *
Copyright: @_copyright_holder@
License: Expat

Files: generated/font_data.cpp
Copyright: @_font_copyright@
License: Schumacher
Comment:
@_notice_intro_lines@

License: Expat
@_license_lines@

License: Schumacher
@_notice_lines@
]=])
install(FILES "${_install_dir}/copyright" DESTINATION "${HYPOTROCHOID_INSTALL_DOCDIR}")

# The package is native (this project makes its own), so its changelog is changelog.gz.
file(CONFIGURE OUTPUT "${_install_dir}/changelog" @ONLY CONTENT [=[
hypotrochoid (@PROJECT_VERSION@) unstable; urgency=medium

  * First release: the plotter in a window, in a terminal or headless, with
    screenshots, scripted key presses, a man page, a desktop entry and icons.

 -- @HYPOTROCHOID_PACKAGE_MAINTAINER@  @HYPOTROCHOID_RELEASE_DATE@
]=])
add_custom_command(
  OUTPUT "${_install_dir}/changelog.gz"
  COMMAND "${CMAKE_COMMAND}" -E copy "${_install_dir}/changelog" "${_install_dir}/changelog.tmp"
  COMMAND "${HYPOTROCHOID_GZIP}" -9nf "${_install_dir}/changelog.tmp"
  COMMAND "${CMAKE_COMMAND}" -E rename "${_install_dir}/changelog.tmp.gz"
    "${_install_dir}/changelog.gz"
  DEPENDS "${_install_dir}/changelog"
  COMMENT "Compressing the changelog"
  VERBATIM)
install(FILES "${_install_dir}/changelog.gz" DESTINATION "${HYPOTROCHOID_INSTALL_DOCDIR}")

# Lintian's notes on what the package does on purpose; only the package carries them.
file(CONFIGURE OUTPUT "${_install_dir}/lintian-overrides" CONTENT [=[
# The desktop entry names the window display itself, through env, rather than trusting the
# program's own choice: started from a menu with no window to be had, it then says why on
# standard error (the session's log) instead of running silently on no display.
hypotrochoid: desktop-command-not-in-package env [usr/share/applications/hypotrochoid.desktop]
# CPack calls ldconfig after installing or removing any shared object under usr/lib. The window
# module is the program's own, loaded by its path from usr/lib/hypotrochoid, where ldconfig never
# looks, so the calls change nothing; CPack has no switch to leave them out.
hypotrochoid: maintscript-calls-ldconfig [postinst]
hypotrochoid: maintscript-calls-ldconfig [postrm]
]=])
install(FILES "${_install_dir}/lintian-overrides"
        DESTINATION "${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides" RENAME hypotrochoid
        COMPONENT debian EXCLUDE_FROM_ALL)

# Everything installed is built by a plain build, so `cmake --install` never finds it missing.
add_custom_target(hypotrochoid_install_files ALL
  DEPENDS "${_install_dir}/hypotrochoid.6.gz" ${_icon_files} "${_install_dir}/changelog.gz")
add_dependencies(hypotrochoid_install_files hypotrochoid_icons)

# --- Checks of what is installed -----------------------------------------------------------------

if(HYPOTROCHOID_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(icon_maker_tests "${PROJECT_SOURCE_DIR}/tests/icon_maker_test.cpp")
  target_compile_options(icon_maker_tests PRIVATE ${HYPOTROCHOID_WARNINGS})
  target_link_libraries(icon_maker_tests PRIVATE PNG::PNG GTest::gtest_main)
  target_include_directories(icon_maker_tests PRIVATE "${PROJECT_SOURCE_DIR}")
  hypotrochoid_program_for_tests(icon_maker _icon_maker_for_tests)
  target_compile_definitions(icon_maker_tests PRIVATE
    "ICON_MAKER=\"${_icon_maker_for_tests}\""
    "PROGRAM_ICONS=\"${_icon_dir}\"")
  add_dependencies(icon_maker_tests icon_maker hypotrochoid_install_files)
  gtest_discover_tests(icon_maker_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES)

  # groff's warnings are what man shows as garbled text; -ww turns every one on.
  find_program(HYPOTROCHOID_GROFF groff)
  if(HYPOTROCHOID_GROFF)
    add_test(NAME man_page_has_no_warnings
             COMMAND "${HYPOTROCHOID_GROFF}" -man -ww -z "${_man_page}")
    set_tests_properties(man_page_has_no_warnings PROPERTIES
                         FAIL_REGULAR_EXPRESSION "warning|error|style:")
  endif()
  find_program(HYPOTROCHOID_DESKTOP_FILE_VALIDATE desktop-file-validate)
  if(HYPOTROCHOID_DESKTOP_FILE_VALIDATE)
    add_test(NAME desktop_entry_is_valid
             COMMAND "${HYPOTROCHOID_DESKTOP_FILE_VALIDATE}"
                     "${PROJECT_SOURCE_DIR}/docs/hypotrochoid.desktop")
    # It reports hints and warnings with a zero status.
    set_tests_properties(desktop_entry_is_valid PROPERTIES
                         FAIL_REGULAR_EXPRESSION "error|warning|hint")
  endif()
  find_program(HYPOTROCHOID_APPSTREAMCLI appstreamcli)
  if(HYPOTROCHOID_APPSTREAMCLI)
    add_test(NAME installed_appstream_metadata
             COMMAND ${HYPOTROCHOID_TEST_PYTHON} -m pytest -q
                     "${PROJECT_SOURCE_DIR}/tests/docs/installed_metadata_test.py"
                     --cmake "${CMAKE_COMMAND}" --build-dir "${CMAKE_BINARY_DIR}"
                     --appstreamcli "${HYPOTROCHOID_APPSTREAMCLI}"
                     --source-dir "${PROJECT_SOURCE_DIR}"
                     --screenshots-url "${HYPOTROCHOID_SCREENSHOTS_URL}")
  else()
    message(STATUS "appstreamcli not found: the AppStream metadata goes unchecked")
  endif()
endif()

# --- The Debian package --------------------------------------------------------------------------
#
# lintian passes it without errors or warnings (scripts/test-package runs it). Two information
# tags remain, both about the compiler flags of the program and its window module, which are the
# build's and not the package's: hardening-no-fortify-functions (no -D_FORTIFY_SOURCE=2) and
# hardening-no-bindnow (no -Wl,-z,now). A build first configured with Debian's own flags
# packages without them:
#   export DEB_BUILD_MAINT_OPTIONS=hardening=+all
#   CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
#   LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" cmake -S . -B build-deb
# desktop-command-not-in-package and maintscript-calls-ldconfig are overridden above, with why.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hypotrochoid)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${HYPOTROCHOID_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive plotter of hypotrochoids, DOS-era style")
set(CPACK_PACKAGE_DESCRIPTION [=[
hypotrochoid asks for two numbers, a circle ratio and a pen position, then
plots the path of a pen fixed to a circle rolling inside a larger one, dot by
dot in coloured batches, until a key is pressed: loops, rosettes and stars.
It re-creates a program for the PC under DOS to the pixel, with the same
VGA, EGA and CGA graphics modes, messages and floating-point faults.

It draws in a window, in any UTF-8 terminal (over SSH too), or nowhere for
scripts, and can save the picture as a PNG file.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HYPOTROCHOID_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (dpkg-dev) works out Depends from the libraries the program and the window
# module link; the module's SDL2 is then a dependency too, so the desktop entry always works.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# One package of everything a plain install installs, and the lintian overrides.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
if(CMAKE_CROSSCOMPILING AND CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
endif()
include(CPack)
