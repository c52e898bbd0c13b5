# grab_timing: times the grab paths through VORTANE's exports against the
# stand-in camera with std::chrono alone, so that every build can have it,
# the Windows one included (run it under Wine to compare the product build
# with a native one). Include this file once from any CMakeLists after src/
# and tools/ have been added.
if(NOT TARGET grab_timing)
  add_executable(grab_timing ${CMAKE_CURRENT_LIST_DIR}/grab_timing.cpp)
  target_include_directories(grab_timing PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src/platform/abi)
  target_link_libraries(grab_timing PRIVATE vortane_library vortane_frame_transforms MIL BRASKEL)
endif()
