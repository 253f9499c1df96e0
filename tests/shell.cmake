# Tests of the application shell, and the scripted platform stand-in that tests of other areas
# link in place of the SDL platform layer.

add_library(fake_platform STATIC fake_platform.h fake_platform.cpp)
target_link_libraries(fake_platform PUBLIC rtcore)
