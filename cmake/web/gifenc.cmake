# Makes the page's GIF encoder script: npm's gifenc (its minified module build) wrapped so that a
# plain script element, or the single-file page, gives it as the global `gifenc`, with its
# licence at its head. The module's closing export list becomes the object the wrapper returns.
#
#   cmake -DPACKAGE=node_modules/gifenc -DOUTPUT=site/gifenc.js -P gifenc.cmake

file(READ "${PACKAGE}/package.json" package)
string(JSON version GET "${package}" version)
string(JSON licence GET "${package}" license)
file(READ "${PACKAGE}/LICENSE.md" notice)
file(READ "${PACKAGE}/dist/gifenc.esm.js" script)
# The source map is not shipped.
string(REGEX REPLACE "\n//# sourceMappingURL=[^\n]*" "" script "${script}")
set(export_list "export{([^}]*)};?[ \n]*$")
if(NOT script MATCHES "${export_list}")
  message(FATAL_ERROR "gifenc ${version}: its module build ends in no export list")
endif()
string(REPLACE "," ";" exported "${CMAKE_MATCH_1}")
string(REGEX REPLACE "${export_list}" "" script "${script}")
set(members "")
foreach(export IN LISTS exported)
  if(NOT export MATCHES "^ *([A-Za-z_$][A-Za-z0-9_$]*) as ([A-Za-z_$][A-Za-z0-9_$]*) *$")
    message(FATAL_ERROR "gifenc ${version}: an export the wrapper cannot read: ${export}")
  endif()
  list(APPEND members "${CMAKE_MATCH_2}:${CMAKE_MATCH_1}")
endforeach()
list(JOIN members "," members)
string(REPLACE "*/" "* /" notice "${notice}")
file(WRITE "${OUTPUT}"
  "/*! gifenc ${version} (npm), ${licence} licence:\n\n${notice}\n*/\n"
  "var gifenc = (function () {\n'use strict';\n${script}\nreturn {${members}};\n})();\n")
