# Tests of frame control (frame step, help overlay) and of the two scenes. The ones that draw
# make their own OpenGL context offscreen; the window services come from the scripted stand-in.

add_library(frame_test_support STATIC
  frame/gl_context.h
  frame/gl_context.cpp
)
target_include_directories(frame_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(frame_test_support PUBLIC OpenGL::EGL OpenGL::GL)

rt_test(frame_step_test
  frame/frame_step_test.cpp
  ${PROJECT_SOURCE_DIR}/scenes/boxes/box_hooks.cpp
)
target_link_libraries(frame_step_test PRIVATE boxscene fake_platform frame_test_support)

rt_test(frame_help_overlay_test
  frame/help_overlay_test.cpp
  ${PROJECT_SOURCE_DIR}/scenes/boxes/box_hooks.cpp
)
target_link_libraries(frame_help_overlay_test PRIVATE boxscene fake_platform frame_test_support)

rt_test(frame_box_scene_test
  frame/box_scene_test.cpp
  frame/scene_checks.h
  frame/scene_checks.cpp
  ${PROJECT_SOURCE_DIR}/scenes/boxes/box_hooks.cpp
)
target_link_libraries(frame_box_scene_test PRIVATE boxscene fake_platform frame_test_support)

# Links both scene libraries, as a renderer choosing its scene at run time does.
rt_test(frame_sphere_scene_test
  frame/sphere_scene_test.cpp
  frame/scene_checks.h
  frame/scene_checks.cpp
  ${PROJECT_SOURCE_DIR}/scenes/spheres/sphere_hooks.cpp
)
target_link_libraries(frame_sphere_scene_test PRIVATE spherescene boxscene fake_platform frame_test_support)
