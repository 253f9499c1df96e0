# sealed_unit.cmake -- run by rt_sealed_unit (cmake/layers.cmake) with NM, OBJECTS (a list), OFFERS (the
# names the objects may define for the linker) and STAMP. Fails, listing them, on any other
# global or weak symbol the objects define. Left alone, as data that is the same in every
# unit: the sanitizers' own names, type information (_ZTI, _ZTS: UndefinedBehaviorSanitizer's
# checks of calls through pointers make it for function types) and the exception tables'
# pointer to the C++ runtime's personality routine.
cmake_minimum_required(VERSION 3.22)

set(problems "")
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND "${NM}" --defined-only --extern-only --format=posix "${object}"
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not list ${object}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^([^ ]+) ([A-Za-z]) ")
      continue()
    endif()
    set(name "${CMAKE_MATCH_1}")
    set(type "${CMAKE_MATCH_2}")
    if(name IN_LIST OFFERS OR name MATCHES "^(__odr_asan|__asan|__ubsan|__sancov|__tsan|_ZTI|_ZTS)"
       OR name STREQUAL "DW.ref.__gxx_personality_v0")
      continue()
    endif()
    string(APPEND problems "  ${name} (${type})\n")
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "A sealed unit offers more than ${OFFERS} to the linker; keep the rest "
                      "in its anonymous namespace or inlined:\n${problems}")
endif()
file(WRITE "${STAMP}" "")
