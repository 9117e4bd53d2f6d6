# melvanta_app_driver(target): compiles the real-program driver into an app test executable,
# which then starts the program binary built beside it.
function(melvanta_app_driver target)
  if(NOT TARGET ${target} OR NOT TARGET melvanta)
    return()
  endif()
  find_package(PNG REQUIRED)
  find_package(X11 REQUIRED)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/AppDriver.cpp
    ${PROJECT_SOURCE_DIR}/tests/app/TestDesktop.cpp)
  target_link_libraries(${target} PRIVATE PNG::PNG X11::X11 X11::Xtst X11::Xext)
  target_compile_definitions(${target} PRIVATE MELVANTA_PROGRAM="$<TARGET_FILE:melvanta>")
  add_dependencies(${target} melvanta)
endfunction()
