# check_layers.cmake -- run by rt_check_layer (cmake/layers.cmake) with FOLDER, FILES
# ('|'-separated), ROOT and STAMP. Fails on the first system header a folder may not use: the
# include folders keep each folder to its own headers and the public ones below it, but not
# to the system's.
cmake_minimum_required(VERSION 3.22)

string(REPLACE "|" ";" files "${FILES}")
set(problems "")
foreach(file IN LISTS files)
  if(NOT EXISTS "${file}")
    continue()
  endif()
  file(RELATIVE_PATH shown "${ROOT}" "${file}")
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
      if(header MATCHES "^(SDL|X11/)" AND NOT FOLDER STREQUAL "shell")
        string(APPEND problems "  ${shown}: <${header}>: only the shell talks to SDL and Xlib\n")
      elseif(header MATCHES "^(GL|EGL)/" AND (FOLDER STREQUAL "trace" OR FOLDER STREQUAL "sampling"))
        string(APPEND problems "  ${shown}: <${header}>: the ${FOLDER} folder draws nothing\n")
      endif()
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "System headers out of place:\n${problems}")
endif()
file(WRITE "${STAMP}" "")
