# What the window module shares with the program that loads it: it exports its entry point and
# nothing else, and holds no copy of the program's own state (a break's record, the machine),
# which it could only read wrongly. Run as a test:
#   cmake -DNM=... -DMODULE=... -DPROGRAM=... [-DLDD=...] -P module_symbols.cmake
execute_process(COMMAND "${NM}" -D --defined-only "${MODULE}"
                OUTPUT_VARIABLE exported RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm failed on ${MODULE}")
endif()
string(REGEX MATCHALL "[^\n]+ [TtWwVvDdBbRr] [^\n]+" symbols "${exported}")
set(names "")
foreach(symbol IN LISTS symbols)
  string(REGEX REPLACE "^.* " "" name "${symbol}")
  if(NOT name MATCHES "^(_edata|_end|__bss_start|_init|_fini)$")
    list(APPEND names "${name}")
  endif()
endforeach()
if(NOT names STREQUAL "hypotrochoid_open_window")
  message(FATAL_ERROR "the window module exports ${names}, not only hypotrochoid_open_window")
endif()

execute_process(COMMAND "${NM}" -C "${MODULE}" OUTPUT_VARIABLE all RESULT_VARIABLE status)
if(status EQUAL 0 AND all MATCHES "first_break_detail|host::machine|the_machine")
  message(FATAL_ERROR "the window module holds a copy of the program's own state:\n"
                      "${CMAKE_MATCH_0}")
endif()

# The program itself links no window library: those come with the module.
if(LDD)
  execute_process(COMMAND "${LDD}" "${PROGRAM}" OUTPUT_VARIABLE linked RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "ldd failed on ${PROGRAM}")
  endif()
  if(linked MATCHES "SDL|libX11|wayland")
    message(FATAL_ERROR "the program links a window library:\n${linked}")
  endif()
endif()
