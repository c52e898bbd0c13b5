# imaging_timing: times the frame transforms with std::chrono alone, so that
# every build can have it, the Windows one included (run it under Wine to
# compare the product build with a native one). Include this file once from
# any CMakeLists after src/ has been added.
if(NOT TARGET imaging_timing)
  add_executable(imaging_timing ${CMAKE_CURRENT_LIST_DIR}/imaging_timing.cpp)
  target_link_libraries(imaging_timing PRIVATE vortane_frame_transforms vortane_transform_oracles)
endif()
