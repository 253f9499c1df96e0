# Reliability: bad input, failure paths, tick wrap, soak, and the bitmap fuzzer (RT_FUZZ).

# The help-picture decoder and loader against the fuzzer's corpus and every cut and corruption.
rt_test(reliability_bitmap reliability_bitmap.cpp)
target_link_libraries(reliability_bitmap PRIVATE fake_platform)

# Every failure of the window's set-up with every failure of the tear-down it causes.
rt_test(reliability_failpaths reliability_failpaths.cpp shell/test_scene.h shell/test_scene.cpp)
target_link_libraries(reliability_failpaths PRIVATE fake_platform)

# The millisecond counter wrapping, through the stand-in platform's clock.
rt_test(reliability_tickwrap reliability_tickwrap.cpp)
target_link_libraries(reliability_tickwrap PRIVATE fake_platform)

# rtshot and rtbench against bad help pictures, bad options and unwritable outputs.
if(TARGET rtshot AND TARGET rtbench)
  rt_test(reliability_programs reliability_programs.cpp)
  target_link_libraries(reliability_programs PRIVATE rttools)
  target_compile_definitions(reliability_programs PRIVATE
    RTSHOT_PATH="$<TARGET_FILE:rtshot>" RTBENCH_PATH="$<TARGET_FILE:rtbench>"
    SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(reliability_programs rtshot rtbench)
endif()

# rtshot and rtbench against every kind of output target, refused requests, write errors and
# signals in the middle of a write.
if(TARGET rtshot AND TARGET rtbench)
  rt_test(reliability_outputs reliability_outputs.cpp tool_process.h tool_process.cpp)
  target_link_libraries(reliability_outputs PRIVATE rttools)
  target_compile_definitions(reliability_outputs PRIVATE
    RTSHOT_PATH="$<TARGET_FILE:rtshot>" RTBENCH_PATH="$<TARGET_FILE:rtbench>"
    SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(reliability_outputs rtshot rtbench)
endif()

# ./data/keys.bmp through rtshot: paths that are not regular files, files longer than their
# picture, the largest pictures and their memory.
if(TARGET rtshot)
  rt_test(reliability_inputs reliability_inputs.cpp tool_process.h tool_process.cpp)
  target_compile_definitions(reliability_inputs PRIVATE
    RTSHOT_PATH="$<TARGET_FILE:rtshot>" SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(reliability_inputs rtshot)
endif()

# Frames at successive ticks, offscreen, through the counter's wrap. The short runs here;
# tests/soak/run_soaks.sh runs the long ones.
if(TARGET rttools)
  add_executable(frame_soak soak/frame_soak.cpp)
  target_link_libraries(frame_soak PRIVATE rttools)
  foreach(scene boxes spheres)
    add_test(NAME frame_soak_${scene}_short
      COMMAND frame_soak --scene ${scene} --frames 2000 --tick-step 16
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
    set_tests_properties(frame_soak_${scene}_short PROPERTIES LABELS soak)
  endforeach()
endif()

# Full-screen switches of a running program under Xvfb: 20 here, 200 in the long soak.
if(TARGET boxtrace)
  add_test(NAME switch_soak_short
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/soak/switch_soak.sh $<TARGET_FILE:boxtrace> 20
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(switch_soak_short PROPERTIES LABELS "soak;xvfb" TIMEOUT 600)
endif()

option(RT_FUZZ "Build the libFuzzer target of the bitmap decoder (clang, RT_SANITIZE)" OFF)
if(RT_FUZZ)
  add_subdirectory(fuzz)
endif()
