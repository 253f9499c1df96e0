# rtshot run as a program (pictures, samples, refused requests) and the display mapping in
# a real offscreen context. No display is needed.
if(TARGET rtshot)
  rt_test(tools_test
    tools/run_tool.h
    tools/run_tool.cpp
    tools/shot.h
    tools/shot.cpp
    tools/rtshot_test.cpp
    tools/display_mapping_test.cpp
  )
  target_link_libraries(tools_test PRIVATE rttools)
  target_compile_definitions(tools_test PRIVATE
    RTSHOT_PATH="$<TARGET_FILE:rtshot>"
    SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
  add_dependencies(tools_test rtshot)
endif()
