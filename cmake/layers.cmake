# The engine's layers: shell -> frame -> drawing -> sampling -> trace. Above them the scenes,
# then the tools. Each library's public headers are in its folder's include/ (trace/include/
# trace/tracing.h, included as "trace/tracing.h"), the others beside its sources; a library
# sees its own folder and the include/ folders of the libraries it links, so the compiler
# refuses an upward include or another folder's internal header. What it cannot see is which
# system headers a folder uses: rt_check_layer makes a library's build fail where SDL or Xlib
# appear outside the shell, or OpenGL in the tracer or the sampler.
# `cmake --build build --target check_layers` runs every check.

add_custom_target(check_layers)

# rt_check_layer(TARGET FOLDER): TARGET's sources live in FOLDER.
function(rt_check_layer target folder)
  get_target_property(sources ${target} SOURCES)
  set(paths "")
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<")
      continue()
    elseif(IS_ABSOLUTE "${source}")
      list(APPEND paths "${source}")
    else()
      list(APPEND paths "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
    endif()
  endforeach()
  string(REPLACE ";" "|" joinedPaths "${paths}")
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.layers")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DFOLDER=${folder} -DFILES=${joinedPaths}
            -DROOT=${PROJECT_SOURCE_DIR} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
    DEPENDS ${paths} ${PROJECT_SOURCE_DIR}/cmake/check_layers.cmake
    COMMENT "Checking the system headers of ${target}"
    VERBATIM)
  add_custom_target(${target}_layers DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_layers)
  add_dependencies(check_layers ${target}_layers)
endfunction()

# rt_sealed_unit(TARGET SOURCE OFFERS LIBRARY OPTIONS...): SOURCE, a file of LIBRARY's folder
# (the folder's object library), compiled as LIBRARY's sources are but with OPTIONS (an instruction set the processor may
# lack) as the object library TARGET, whose only name for
# the linker may be OFFERS: were any other function or object of it visible, the linker could
# pick its copy for every caller (an inline function of a header, say, that another unit also
# compiled). The build fails if one is. Every archive that holds LIBRARY's objects links
# TARGET directly as well, and add_dependencies(LIBRARY TARGET_sealed) runs the check first.
function(rt_sealed_unit target source offers library)
  add_library(${target} OBJECT ${source})
  target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
  target_compile_options(${target} PRIVATE ${ARGN})
  set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.sealed")
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} "-DOBJECTS=$<TARGET_OBJECTS:${target}>"
            -DOFFERS=${offers} -DSTAMP=${stamp}
            -P ${PROJECT_SOURCE_DIR}/cmake/sealed_unit.cmake
    DEPENDS ${target} $<TARGET_OBJECTS:${target}> ${PROJECT_SOURCE_DIR}/cmake/sealed_unit.cmake
    COMMENT "Checking that ${target} offers nothing but ${offers}"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_target(${target}_sealed DEPENDS "${stamp}")
endfunction()
