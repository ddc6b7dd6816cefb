# Fails when the program's binary holds any x87 instruction: the software model's build must do
# all of its arithmetic without the unit. Run as cmake -DOBJDUMP=... -DPROGRAM=... -P this file.
execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${PROGRAM}"
                OUTPUT_VARIABLE disassembly RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}")
endif()
# Every x87 instruction's mnemonic starts with f and is none of SSE's or the others that do.
string(REGEX MATCHALL
       "\t(f2xm1|fabs|fadd[ps]?|fbld|fbstp|fchs|fcmov[a-z]*|fcom[ip]*[sl]?|fcos|fdecstp|fdiv[rp]*[sl]?|ffree|fiadd[sl]?|ficom[p]?[sl]?|fidiv[r]?[sl]?|fild[sl]*|fimul[sl]?|fincstp|fist[p]?[sl]*|fisttp[sl]*|fisub[r]?[sl]?|fld[1zt]?[sl]?|fldcw|fldenv|fldl2[et]|fldlg2|fldln2|fldpi|fmul[ps]?[sl]?|fnclex|fninit|fnstcw|fnstsw|fpatan|fprem1?|fptan|frndint|fscale|fsin|fsincos|fsqrt|fst[p]?[slt]?|fsub[rp]*[sl]?|ftst|fucom[ip]*|fxam|fxch|fxtract|fyl2xp?1?)[ \t\n]"
       found "${disassembly}")
list(LENGTH found count)
if(count GREATER 0)
  list(REMOVE_DUPLICATES found)
  string(REPLACE "\t" "" found "${found}")
  message(FATAL_ERROR "${PROGRAM} holds ${count} x87 instructions: ${found}")
endif()
message(STATUS "${PROGRAM}: no x87 instruction")
