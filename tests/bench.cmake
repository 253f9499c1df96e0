# Speed work must not change what the engine samples: rtshot's samples files against digests
# recorded before it, one test per scene and resolution so that ctest can run them side by side.
if(TARGET rtshot)
  foreach(scene boxes spheres)
    foreach(resolution 160x120 512x384 640x480 1024x768)
      set(name samples_identity_${scene}_${resolution})
      add_test(NAME ${name}
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/bench/samples_identity.sh $<TARGET_FILE:rtshot>
          ${CMAKE_CURRENT_SOURCE_DIR}/golden/samples.sha256
          "--scene ${scene} " "--resolution ${resolution} "
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
      set_tests_properties(${name} PROPERTIES LABELS bench)
    endforeach()
  endforeach()
endif()

# rtbench run as a program: a short quick run whose frames are checked against rtshot --stats,
# the percentiles, and refused requests. One ctest test for the whole program, so that the
# benchmark run its cases share is made once.
if(TARGET rtbench)
  add_executable(bench_test
    bench/rtbench_test.cpp
    bench/rtbench_progress_test.cpp
    tools/run_tool.h
    tools/run_tool.cpp
    ${PROJECT_SOURCE_DIR}/tools/rtbench/summary.cpp
    ${PROJECT_SOURCE_DIR}/tools/rtbench/progress.cpp
  )
  target_link_libraries(bench_test PRIVATE rtcore GTest::gtest GTest::gtest_main)
  target_compile_definitions(bench_test PRIVATE
    RTBENCH_PATH="$<TARGET_FILE:rtbench>"
    RTSHOT_PATH="$<TARGET_FILE:rtshot>"
    SOURCE_ROOT="${PROJECT_SOURCE_DIR}")
  add_dependencies(bench_test rtbench rtshot)
  add_test(NAME bench_test COMMAND bench_test WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(bench_test PROPERTIES LABELS bench)
endif()
