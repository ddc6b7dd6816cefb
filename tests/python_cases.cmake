# The Python test scripts name their cases themselves (tests/case_runner.py): the build asks a
# script for its list when it configures and registers one test per case, PREFIX.CASE, that
# runs SCRIPT --program PROGRAM CASE. A case added to the script is a test at the next build.
#   hypotrochoid_python_cases(PREFIX SCRIPT PROGRAM program [EXCLUDE case...]
#                             [PROPERTIES property value...])
# EXCLUDE leaves out cases that this build cannot pass by its nature (a sanitized build's
# address space, say).
function(hypotrochoid_python_cases prefix script)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "PROGRAM" "EXCLUDE;PROPERTIES")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
               ${script} ${PROJECT_SOURCE_DIR}/tests/case_runner.py)
  execute_process(COMMAND ${Python3_EXECUTABLE} -B ${script} --list
                  OUTPUT_VARIABLE cases ERROR_VARIABLE why RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "${script} --list failed: ${why}")
  endif()
  string(REPLACE "\n" ";" cases "${cases}")
  foreach(excluded IN LISTS arg_EXCLUDE)
    if(NOT excluded IN_LIST cases)
      message(FATAL_ERROR "${script} has no case ${excluded} to leave out")
    endif()
  endforeach()
  foreach(case IN LISTS cases)
    if(case STREQUAL "" OR case IN_LIST arg_EXCLUDE)
      continue()
    endif()
    add_test(NAME ${prefix}.${case}
             COMMAND ${Python3_EXECUTABLE} ${script} --program ${arg_PROGRAM} ${case})
    if(arg_PROPERTIES)
      set_tests_properties(${prefix}.${case} PROPERTIES ${arg_PROPERTIES})
    endif()
  endforeach()
endfunction()
