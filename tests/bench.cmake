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
