# include_probe.cmake -- compiles a file of one line, #include "HEADER", with the include
# folders of one library (INCLUDES, '|'-separated) and fails unless the compiler answers as
# EXPECT says: "found" (it compiles) or "missing" (the header cannot be found from there).
# Run by ctest with COMPILER, INCLUDES, HEADER, EXPECT and WORK (a scratch folder).
cmake_minimum_required(VERSION 3.22)

file(MAKE_DIRECTORY "${WORK}")
set(probe "${WORK}/probe.cpp")
file(WRITE "${probe}" "#include \"${HEADER}\"\n")
string(REPLACE "|" ";" folders "${INCLUDES}")
set(flags "")
foreach(folder IN LISTS folders)
  list(APPEND flags "-I${folder}")
endforeach()
execute_process(COMMAND "${COMPILER}" -std=c++17 -fsyntax-only ${flags} "${probe}"
                RESULT_VARIABLE status ERROR_VARIABLE errors)

if(EXPECT STREQUAL "found")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "\"${HEADER}\" should compile with ${INCLUDES}:\n${errors}")
  endif()
elseif(status EQUAL 0)
  message(FATAL_ERROR "\"${HEADER}\" compiled with ${INCLUDES}; it must not be reachable")
elseif(NOT errors MATCHES "${HEADER}: No such file or directory")
  message(FATAL_ERROR "\"${HEADER}\" failed for another reason than being out of reach:\n${errors}")
endif()
