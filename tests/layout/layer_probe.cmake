# Compiles a one-line file that includes HEADER, with the include folders that the layer
# LAYER's library compiles with (INCLUDES, separated by |). EXPECT is "found": it must compile;
# or "not-found": it must fail, and because the header is not found.
#
#   cmake -DCOMPILER=... -DLAYER=... -DINCLUDES=... -DHEADER=... -DEXPECT=... -DPROBE=file.cpp
#         -P layer_probe.cmake
string(REPLACE "|" ";" include_folders "${INCLUDES}")
set(flags "")
foreach(folder IN LISTS include_folders)
  list(APPEND flags "-I${folder}")
endforeach()
file(WRITE "${PROBE}" "#include \"${HEADER}\"\n")
execute_process(
  COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} "${PROBE}"
  RESULT_VARIABLE result
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(EXPECT STREQUAL "found")
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "The ${LAYER} layer cannot include its own ${HEADER}:\n${errors}")
  endif()
elseif(result EQUAL 0)
  message(FATAL_ERROR "The ${LAYER} layer compiled an include of ${HEADER}, from a layer above")
elseif(NOT errors MATCHES "${HEADER}['\"]? *(file )?not found|${HEADER}: No such file")
  message(FATAL_ERROR "The probe failed, but not for want of ${HEADER}:\n${errors}")
endif()
