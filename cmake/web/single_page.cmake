# Makes the single-file page: the page's HTML with its style sheet and scripts (the module
# among them, built with its WebAssembly inside) written into it, so that it works opened
# straight from disk, where a browser fetches nothing beside it.
#
#   cmake -DPAGE=index.html -DSOURCES=dir -DMODULE=module.js -DGIFENC=gifenc.js -DFAVICON=icon.png \
#     -DOUTPUT=page.html -P single_page.cmake
#
# Opened from disk it is no installable app (a browser keeps no manifest or service worker for a
# file): the manifest and the touch icon go, and the favicon is written in as a data link.

file(READ "${PAGE}" html)

string(REGEX REPLACE "<link rel=\"(manifest|apple-touch-icon)\"[^>]*>\n" "" html "${html}")
file(READ "${FAVICON}" favicon HEX)
string(REGEX REPLACE "(..)" "%\\1" favicon "${favicon}")
string(REGEX REPLACE "href=\"icon-32.png\"" "href=\"data:image/png,${favicon}\"" html "${html}")

file(READ "${SOURCES}/page.css" style)
string(REPLACE "<link rel=\"stylesheet\" href=\"page.css\">" "<style>\n${style}</style>" html
       "${html}")

string(REGEX MATCHALL "<script src=\"[^\"]+\"></script>" scripts "${html}")
foreach(tag IN LISTS scripts)
  string(REGEX REPLACE "<script src=\"([^\"]+)\"></script>" "\\1" name "${tag}")
  if(name STREQUAL "hypotrochoid.js")
    file(READ "${MODULE}" script)
  elseif(name STREQUAL "gifenc.js")
    file(READ "${GIFENC}" script)
  else()
    file(READ "${SOURCES}/${name}" script)
  endif()
  # Inside a script element, "</script" would end it early.
  string(REPLACE "</script" "<\\/script" script "${script}")
  string(REPLACE "${tag}" "<script>\n${script}</script>" html "${html}")
endforeach()

file(WRITE "${OUTPUT}" "${html}")
