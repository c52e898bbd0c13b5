# live_view_timing: the put's cost with and without a display window, in the
# Windows build (only it has windows; run it under Wine on an X server).
if(WIN32 AND NOT TARGET live_view_timing)
  add_executable(live_view_timing ${CMAKE_CURRENT_LIST_DIR}/live_view_timing.cpp)
  target_include_directories(live_view_timing PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src/platform/abi)
  target_link_libraries(live_view_timing PRIVATE MIL)
endif()
