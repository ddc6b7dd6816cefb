# The Python tests are pytest's (tests/pytest.ini, tests/conftest.py), and each case is a test
# of its own: the build asks pytest for a script's cases when it configures and registers one
# test per case, PREFIX.CASE (the case's function, without its test_ or case_ prefix), that runs
# that case alone. A case added to the script is a test at the next build. A case's marks give
# its labels (desktop, emulator_bound) and the processors it keeps busy.
#   hypotrochoid_python_cases(PREFIX SCRIPT [PROGRAM program] [ARGS argument...]
#                             [EXCLUDE case...] [PROPERTIES property value...])
# ARGS are more of the script's own options; EXCLUDE leaves out cases that this build cannot
# pass by its nature (a sanitized build's address space, say). A skipped case exits with 77
# (SKIP_RETURN_CODE), or fails where HYPOTROCHOID_REQUIRE_DESKTOP_TESTS=1.

# A Python 3 with pytest and Pillow, and with python3-xlib for the desktop's other clients: the
# first found may be another installation (a pyenv one, say) than Debian's, which has the
# packages scripts/test-packages names. Without python3-xlib the window's cases say they are
# skipped.
set(HYPOTROCHOID_TEST_PYTHON "" CACHE FILEPATH "A Python 3 with pytest, for the Python tests")
if(NOT HYPOTROCHOID_TEST_PYTHON)
  foreach(modules IN ITEMS "pytest, PIL, Xlib" "pytest, PIL")
    foreach(candidate IN ITEMS "${Python3_EXECUTABLE}" /usr/bin/python3)
      execute_process(COMMAND "${candidate}" -c "import ${modules}"
                      RESULT_VARIABLE modules_missing OUTPUT_QUIET ERROR_QUIET)
      if(modules_missing EQUAL 0)
        set(HYPOTROCHOID_TEST_PYTHON "${candidate}" CACHE FILEPATH
            "A Python 3 with pytest, for the Python tests" FORCE)
        break()
      endif()
    endforeach()
    if(HYPOTROCHOID_TEST_PYTHON)
      break()
    endif()
  endforeach()
endif()
if(NOT HYPOTROCHOID_TEST_PYTHON)
  message(FATAL_ERROR "The Python tests need pytest and Pillow (Debian: python3-pytest, "
                      "python3-pil), or configure with -DHYPOTROCHOID_TESTS=OFF.")
endif()

function(hypotrochoid_python_cases prefix script)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "PROGRAM" "ARGS;EXCLUDE;PROPERTIES")
  get_filename_component(name ${script} NAME_WE)
  set(listing ${CMAKE_CURRENT_BINARY_DIR}/${name}.cases)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${script} ${PROJECT_SOURCE_DIR}/tests/conftest.py
               ${PROJECT_SOURCE_DIR}/tests/pytest.ini)
  execute_process(COMMAND ${HYPOTROCHOID_TEST_PYTHON} -B -m pytest -q --collect-only
                          --list-cases=${listing} ${script}
                  OUTPUT_VARIABLE why ERROR_VARIABLE why RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "pytest cannot list the cases of ${script}: ${why}")
  endif()
  file(STRINGS ${listing} cases)
  set(names "")
  foreach(line IN LISTS cases)
    string(REPLACE "|" ";" fields "${line}")
    list(GET fields 0 case)
    list(APPEND names ${case})
  endforeach()
  foreach(excluded IN LISTS arg_EXCLUDE)
    if(NOT excluded IN_LIST names)
      message(FATAL_ERROR "${script} has no case ${excluded} to leave out")
    endif()
  endforeach()
  foreach(line IN LISTS cases)
    string(REPLACE "|" ";" fields "${line}")
    list(GET fields 0 case)
    list(GET fields 1 function)
    list(GET fields 2 labels)
    list(GET fields 3 processors)
    if(case IN_LIST arg_EXCLUDE)
      continue()
    endif()
    set(program "")
    if(arg_PROGRAM)
      set(program --program ${arg_PROGRAM})
    endif()
    add_test(NAME ${prefix}.${case}
             COMMAND ${HYPOTROCHOID_TEST_PYTHON} -m pytest -q ${script}::${function}
                     ${program} ${arg_ARGS})
    set_tests_properties(${prefix}.${case} PROPERTIES SKIP_RETURN_CODE 77
                                                      PROCESSORS ${processors})
    if(arg_PROPERTIES)
      set_tests_properties(${prefix}.${case} PROPERTIES ${arg_PROPERTIES})
    endif()
    if(labels)
      string(REPLACE "," ";" labels "${labels}")
      set_property(TEST ${prefix}.${case} APPEND PROPERTY LABELS ${labels})
    endif()
  endforeach()
endfunction()
