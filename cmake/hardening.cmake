# The flags Debian builds its packages with (dpkg-buildflags' defaults and bindnow), for every
# target: the stack protector on functions with arrays or addresses taken, checked copies
# where the compiler knows the buffer's size, format strings checked, position-independent
# executables, relocations read-only after start-up and resolved at once. The sanitizer
# builds go without: their run-time library replaces the checked functions.
option(RT_HARDENING "Build with Debian's hardening flags" ON)
if(RT_HARDENING AND NOT RT_SANITIZE AND NOT RT_TSAN)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # Checked copies need the optimiser, so not in Debug; undefined first, as a distribution's
  # compiler may define it already.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
