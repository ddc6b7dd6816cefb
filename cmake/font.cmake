# The console fonts, generated at build time from the Schumacher "Clean" X11 fonts.
#
# After including this file, HYPOTROCHOID_FONT_SOURCE names the generated C++ source that
# defines host::font_for_cell_height (platform/screen/font.h); add it to the library that needs it.
# A target in another directory that compiles it should also depend on hypotrochoid_font_data.
#
# The generator runs on the build machine. A build for a target without FreeType (the web page)
# is handed one built for the build machine in HYPOTROCHOID_FONT_GENERATOR.

set(HYPOTROCHOID_FONT_GENERATOR "" CACHE FILEPATH
    "A font_generator built for the build machine, for a cross build without FreeType")

set(HYPOTROCHOID_FONT_DIR "/usr/share/fonts/X11/misc"
    CACHE PATH "Directory holding the clR8x8, clR8x14 and clR8x16 PCF fonts")

set(_hypotrochoid_font_files
    "${HYPOTROCHOID_FONT_DIR}/clR8x8.pcf.gz"
    "${HYPOTROCHOID_FONT_DIR}/clR8x14.pcf.gz"
    "${HYPOTROCHOID_FONT_DIR}/clR8x16.pcf.gz")
foreach(_font IN LISTS _hypotrochoid_font_files)
  if(NOT EXISTS "${_font}")
    message(FATAL_ERROR
      "Font ${_font} not found. Install Debian's xfonts-base package "
      "(apt-get install xfonts-base) or set HYPOTROCHOID_FONT_DIR to a directory "
      "holding clR8x8.pcf.gz, clR8x14.pcf.gz and clR8x16.pcf.gz.")
  endif()
endforeach()

if(HYPOTROCHOID_FONT_GENERATOR)
  if(NOT EXISTS "${HYPOTROCHOID_FONT_GENERATOR}")
    message(FATAL_ERROR "HYPOTROCHOID_FONT_GENERATOR: no file ${HYPOTROCHOID_FONT_GENERATOR}")
  endif()
  set(_hypotrochoid_font_generator "${HYPOTROCHOID_FONT_GENERATOR}")
else()
  find_package(Freetype REQUIRED)
  # Runs on the build machine only; nothing of it ends up in the program.
  add_executable(font_generator "${CMAKE_CURRENT_LIST_DIR}/../tools/font_generator.cpp")
  target_compile_features(font_generator PRIVATE cxx_std_20)
  target_compile_options(font_generator PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic>)
  target_link_libraries(font_generator PRIVATE Freetype::Freetype)
  set(_hypotrochoid_font_generator font_generator)
endif()

set(HYPOTROCHOID_FONT_SOURCE "${CMAKE_CURRENT_BINARY_DIR}/generated/font_data.cpp")
add_custom_command(
  OUTPUT "${HYPOTROCHOID_FONT_SOURCE}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
  COMMAND ${_hypotrochoid_font_generator} "${HYPOTROCHOID_FONT_SOURCE}" ${_hypotrochoid_font_files}
  DEPENDS ${_hypotrochoid_font_generator} ${_hypotrochoid_font_files}
  COMMENT "Generating the console fonts"
  VERBATIM)
add_custom_target(hypotrochoid_font_data DEPENDS "${HYPOTROCHOID_FONT_SOURCE}")
