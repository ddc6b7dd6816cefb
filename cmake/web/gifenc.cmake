# Makes the page's GIF encoder script: npm's gifenc (its CommonJS build) wrapped so that a plain
# script element, or the single-file page, gives it as the global `gifenc`, with its licence at
# its head.
#
#   cmake -DPACKAGE=node_modules/gifenc -DOUTPUT=site/gifenc.js -P gifenc.cmake

file(READ "${PACKAGE}/package.json" package)
string(JSON version GET "${package}" version)
string(JSON licence GET "${package}" license)
file(READ "${PACKAGE}/LICENSE.md" notice)
file(READ "${PACKAGE}/dist/gifenc.js" script)
# The source map is not shipped.
string(REGEX REPLACE "\n//# sourceMappingURL=[^\n]*" "" script "${script}")
string(REPLACE "*/" "* /" notice "${notice}")
file(WRITE "${OUTPUT}"
  "/*! gifenc ${version} (npm), ${licence} licence:\n\n${notice}\n*/\n"
  "var gifenc = (function () {\nvar exports = {};\n${script}\nreturn exports;\n})();\n")
