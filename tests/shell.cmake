# Tests of the application shell, and the scripted platform stand-in that tests of other areas
# link in place of the SDL platform layer.

add_library(fake_platform STATIC fake_platform.h fake_platform.cpp)
target_link_libraries(fake_platform PUBLIC rtcore)

# The shell's logic on the scripted platform, with an empty scene.
rt_test(shell_test
  shell/shell_fixture.h
  shell/test_scene.h
  shell/test_scene.cpp
  shell/main_loop_test.cpp
  shell/window_test.cpp
  shell/window_proc_test.cpp
  shell/bitmap_test.cpp
)
target_link_libraries(shell_test PRIVATE fake_platform)

# The initial OpenGL state and the display mapping, read back from a real offscreen context.
rt_test(shell_gl_test
  shell/test_scene.h
  shell/test_scene.cpp
  shell/display_mapping_test.cpp
)
target_link_libraries(shell_gl_test PRIVATE rtplatform_offscreen)

# Both programs end to end under an Xvfb server and openbox that the script starts itself.
foreach(program boxtrace spheretrace)
  add_test(NAME ${program}_e2e
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/programs_e2e.sh $<TARGET_FILE:${program}>
            ${PROJECT_SOURCE_DIR}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(${program}_e2e PROPERTIES LABELS "e2e;xvfb" TIMEOUT 300 PROCESSORS 2)
endforeach()

# F8 with a real display-mode change, on an Xorg server with the dummy video driver; skipped
# where that server is not installed. One program is enough: the switch is the shell's.
add_test(NAME boxtrace_fullscreen_e2e
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/fullscreen_e2e.sh $<TARGET_FILE:boxtrace>
          ${PROJECT_SOURCE_DIR}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(boxtrace_fullscreen_e2e PROPERTIES
  LABELS "e2e;xorg" TIMEOUT 300 PROCESSORS 2 SKIP_RETURN_CODE 77 RESOURCE_LOCK xorg_dummy)

# SIGINT, SIGTERM and SIGHUP in every state of a program: under Xvfb (drawing, About box,
# full-screen question, a FIFO as the help picture) and on Xorg's dummy driver (full screen,
# where the display mode must come back). One program: the signal handling is the shell's.
add_test(NAME boxtrace_signals_e2e
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/signals_e2e.sh $<TARGET_FILE:boxtrace>
          ${PROJECT_SOURCE_DIR}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(boxtrace_signals_e2e PROPERTIES LABELS "e2e;xvfb" TIMEOUT 300 PROCESSORS 2)
add_test(NAME boxtrace_signals_fullscreen_e2e
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/signals_e2e.sh $<TARGET_FILE:boxtrace>
          ${PROJECT_SOURCE_DIR} fullscreen
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(boxtrace_signals_fullscreen_e2e PROPERTIES
  LABELS "e2e;xorg" TIMEOUT 300 PROCESSORS 2 SKIP_RETURN_CODE 77 RESOURCE_LOCK xorg_dummy)
