# Makes the single-file page: the page's HTML with its style sheet and scripts (the module
# among them, built with its WebAssembly inside) written into it, so that it works opened
# straight from disk, where a browser fetches nothing beside it.
#
#   cmake -DPAGE=index.html -DSOURCES=dir -DMODULE=module.js -DOUTPUT=page.html -P single_page.cmake

file(READ "${PAGE}" html)

file(READ "${SOURCES}/page.css" style)
string(REPLACE "<link rel=\"stylesheet\" href=\"page.css\">" "<style>\n${style}</style>" html
       "${html}")

string(REGEX MATCHALL "<script src=\"[^\"]+\"></script>" scripts "${html}")
foreach(tag IN LISTS scripts)
  string(REGEX REPLACE "<script src=\"([^\"]+)\"></script>" "\\1" name "${tag}")
  if(name STREQUAL "hypotrochoid.js")
    file(READ "${MODULE}" script)
  else()
    file(READ "${SOURCES}/${name}" script)
  endif()
  # Inside a script element, "</script" would end it early.
  string(REPLACE "</script" "<\\/script" script "${script}")
  string(REPLACE "${tag}" "<script>\n${script}</script>" html "${html}")
endforeach()

file(WRITE "${OUTPUT}" "${html}")
