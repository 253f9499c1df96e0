# The sampler's tests: the store, subdivision on stand-in scenes, and whole frames.
set(samplingFixtures sampling/sampling_fixtures.h sampling/sampling_fixtures.cpp)
rt_test(sampling_store_test sampling/sampling_store_test.cpp ${samplingFixtures})
rt_test(sampling_grid_test sampling/sampling_grid_test.cpp ${samplingFixtures})
rt_test(sampling_frame_test sampling/sampling_frame_test.cpp ${samplingFixtures})
