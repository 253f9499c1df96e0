# The tracer's tests: vectors, camera, scene objects and shapes, tracing and shading.
rt_test(trace_test
  trace/vec3_test.cpp
  trace/camera_test.cpp
  trace/objects_test.cpp
  trace/shapes_test.cpp
  trace/tracer_test.cpp
  trace/screen_rect_test.cpp
)
