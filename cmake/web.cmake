# The web page: the native program's own layers (plotter, services with the software arithmetic,
# machine, displays, screen, system), with the page as the display and the page's start-up,
# built with Emscripten:
#
#   emcmake cmake -S . -B build-web/page -DHYPOTROCHOID_FONT_GENERATOR=<a native font_generator> \
#     -DHYPOTROCHOID_ICON_MAKER=<a native icon_maker> -DHYPOTROCHOID_ICON_PICTURE=<its plot.png>
#
# (scripts/build-web does it all). The target `hypotrochoid_site` makes site/: index.html with
# its scripts (npm's gifenc among them, -DHYPOTROCHOID_GIFENC=<its package folder>) and module,
# its manifest, icons and service worker, for any static web server,
# and hypotrochoid.html, the same page in one file, for opening from disk.

if(NOT HYPOTROCHOID_FLOAT STREQUAL "soft")
  message(FATAL_ERROR "The web page takes the software arithmetic: -DHYPOTROCHOID_FLOAT=soft")
endif()

# Emscripten's linker runs its JavaScript tools under node, which finds Debian's acorn only here.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# The web page's start-up, beside the native one in the run-time.
add_library(hypotrochoid_page_startup OBJECT platform/services/page_startup.cpp)
target_compile_options(hypotrochoid_page_startup PRIVATE ${HYPOTROCHOID_WARNINGS})
target_link_libraries(hypotrochoid_page_startup PRIVATE hypotrochoid_services)

# The program runs on the browser's thread and hands it its turn at every wait (Asyncify), so
# the page needs no worker, no shared memory and no special headers from its server. Each run
# is a fresh instance of the module, made by createHypotrochoid(settings).
set(_hypotrochoid_page_link_options
  -sASYNCIFY=1
  -sASYNCIFY_STACK_SIZE=16384
  # The page's calls that suspend the program while the browser has its turn.
  -sASYNCIFY_IMPORTS=hypotrochoid_page_yield,hypotrochoid_page_wait_for_input,hypotrochoid_page_wait
  -sMODULARIZE=1
  -sEXPORT_NAME=createHypotrochoid
  -sEXIT_RUNTIME=1
  -sENVIRONMENT=web
  -sINITIAL_MEMORY=4194304
  # Replies of many megabytes are read as natively: memory grows as they need.
  -sALLOW_MEMORY_GROWTH=1
  -sTOTAL_STACK=1048576)

set(HYPOTROCHOID_SITE "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the page's static folder is made")

# The page's GIF encoder for its recordings: npm's gifenc (scripts/build-web installs it), as a
# script of the site's own.
set(HYPOTROCHOID_GIFENC "" CACHE PATH "npm's gifenc package (its node_modules/gifenc folder)")
if(NOT HYPOTROCHOID_GIFENC OR NOT EXISTS "${HYPOTROCHOID_GIFENC}/dist/gifenc.esm.js")
  message(FATAL_ERROR "HYPOTROCHOID_GIFENC: no gifenc in '${HYPOTROCHOID_GIFENC}' "
                      "(scripts/build-web installs it)")
endif()
add_custom_command(
  OUTPUT "${HYPOTROCHOID_SITE}/gifenc.js"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${HYPOTROCHOID_SITE}"
  COMMAND ${CMAKE_COMMAND} -DPACKAGE=${HYPOTROCHOID_GIFENC}
          -DOUTPUT=${HYPOTROCHOID_SITE}/gifenc.js
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web/gifenc.cmake
  DEPENDS "${HYPOTROCHOID_GIFENC}/dist/gifenc.esm.js" "${HYPOTROCHOID_GIFENC}/package.json"
          ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web/gifenc.cmake
  COMMENT "Making the page's GIF encoder"
  VERBATIM)

add_executable(hypotrochoid_page $<TARGET_OBJECTS:hypotrochoid_page_startup>)
target_link_libraries(hypotrochoid_page PRIVATE hypotrochoid_plotter)
target_link_options(hypotrochoid_page PRIVATE ${_hypotrochoid_page_link_options})
set_target_properties(hypotrochoid_page PROPERTIES
  OUTPUT_NAME hypotrochoid
  RUNTIME_OUTPUT_DIRECTORY "${HYPOTROCHOID_SITE}")

# The single-file page's module: the WebAssembly inside the script.
add_executable(hypotrochoid_page_single_file $<TARGET_OBJECTS:hypotrochoid_page_startup>)
target_link_libraries(hypotrochoid_page_single_file PRIVATE hypotrochoid_plotter)
target_link_options(hypotrochoid_page_single_file PRIVATE ${_hypotrochoid_page_link_options}
  -sSINGLE_FILE=1)
set_target_properties(hypotrochoid_page_single_file PROPERTIES
  OUTPUT_NAME hypotrochoid-single-file
  RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}")

set(_hypotrochoid_page_files index.html page.css page.js png_file.js manifest.webmanifest)
set(_hypotrochoid_page_sources)
set(_hypotrochoid_site_files)
foreach(name IN LISTS _hypotrochoid_page_files)
  list(APPEND _hypotrochoid_page_sources "${CMAKE_CURRENT_SOURCE_DIR}/web/${name}")
  list(APPEND _hypotrochoid_site_files "${HYPOTROCHOID_SITE}/${name}")
endforeach()
add_custom_command(
  OUTPUT ${_hypotrochoid_site_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${HYPOTROCHOID_SITE}"
  COMMAND ${CMAKE_COMMAND} -E copy ${_hypotrochoid_page_sources} "${HYPOTROCHOID_SITE}"
  DEPENDS ${_hypotrochoid_page_sources}
  COMMENT "Copying the page into site/"
  VERBATIM)

# The page's icons: the curve that the native build plots for the desktop icons, made into the
# sizes a browser asks for (the favicon, and the manifest's two) by the native icon_maker.
set(HYPOTROCHOID_ICON_MAKER "" CACHE FILEPATH "An icon_maker built for the build machine")
set(HYPOTROCHOID_ICON_PICTURE "" CACHE FILEPATH
    "The curve the native build plots for its icons (icons/plot.png in its build folder)")
foreach(_input IN ITEMS HYPOTROCHOID_ICON_MAKER HYPOTROCHOID_ICON_PICTURE)
  if(NOT ${_input} OR NOT EXISTS "${${_input}}")
    message(FATAL_ERROR "${_input}: no file '${${_input}}' (scripts/build-web makes it)")
  endif()
endforeach()
set(_hypotrochoid_page_icons)
set(_hypotrochoid_icon_arguments)
foreach(size IN ITEMS 32 192 512)
  list(APPEND _hypotrochoid_page_icons "${HYPOTROCHOID_SITE}/icon-${size}.png")
  list(APPEND _hypotrochoid_icon_arguments ${size} "${HYPOTROCHOID_SITE}/icon-${size}.png")
endforeach()
add_custom_command(
  OUTPUT ${_hypotrochoid_page_icons}
  COMMAND ${CMAKE_COMMAND} -E make_directory "${HYPOTROCHOID_SITE}"
  COMMAND "${HYPOTROCHOID_ICON_MAKER}" "${HYPOTROCHOID_ICON_PICTURE}"
          ${_hypotrochoid_icon_arguments}
  DEPENDS "${HYPOTROCHOID_ICON_MAKER}" "${HYPOTROCHOID_ICON_PICTURE}"
  COMMENT "Making the page's icons"
  VERBATIM)

# The service worker names its kept copy by a digest of everything it keeps, so that each new
# build replaces what an earlier one left in a browser.
add_custom_command(
  OUTPUT "${HYPOTROCHOID_SITE}/service_worker.js"
  COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${CMAKE_CURRENT_SOURCE_DIR}/web/service_worker.js
          -DSITE=${HYPOTROCHOID_SITE} -DOUTPUT=${HYPOTROCHOID_SITE}/service_worker.js
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web/service_worker.cmake
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/web/service_worker.js ${_hypotrochoid_site_files}
          ${_hypotrochoid_page_icons} hypotrochoid_page "${HYPOTROCHOID_SITE}/gifenc.js"
          ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web/service_worker.cmake
  COMMENT "Making the page's service worker"
  VERBATIM)

add_custom_command(
  OUTPUT "${HYPOTROCHOID_SITE}/hypotrochoid.html"
  COMMAND ${CMAKE_COMMAND} -DPAGE=${CMAKE_CURRENT_SOURCE_DIR}/web/index.html
          -DSOURCES=${CMAKE_CURRENT_SOURCE_DIR}/web
          -DMODULE=$<TARGET_FILE:hypotrochoid_page_single_file>
          -DGIFENC=${HYPOTROCHOID_SITE}/gifenc.js
          -DFAVICON=${HYPOTROCHOID_SITE}/icon-32.png
          -DOUTPUT=${HYPOTROCHOID_SITE}/hypotrochoid.html
          -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web/single_page.cmake
  DEPENDS ${_hypotrochoid_page_sources} hypotrochoid_page_single_file
          "${HYPOTROCHOID_SITE}/icon-32.png" "${HYPOTROCHOID_SITE}/gifenc.js"
          ${CMAKE_CURRENT_SOURCE_DIR}/cmake/web/single_page.cmake
  COMMENT "Making the single-file page"
  VERBATIM)
add_custom_target(hypotrochoid_site ALL
  DEPENDS ${_hypotrochoid_site_files} "${HYPOTROCHOID_SITE}/hypotrochoid.html" hypotrochoid_page
          ${_hypotrochoid_page_icons} "${HYPOTROCHOID_SITE}/service_worker.js"
          "${HYPOTROCHOID_SITE}/gifenc.js")
