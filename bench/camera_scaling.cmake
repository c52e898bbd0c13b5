# camera_scaling: cameras added to one process until the stream statistics
# show a dropped frame, beside the memory copy bandwidth of the same run;
# with std::chrono alone, so that the Windows build has it too. Include this
# file once from any CMakeLists after src/ and tools/ have been added.
if(NOT TARGET camera_scaling)
  add_executable(camera_scaling ${CMAKE_CURRENT_LIST_DIR}/camera_scaling.cpp)
  target_include_directories(camera_scaling PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src/platform/abi)
  target_link_libraries(camera_scaling PRIVATE vortane_library MIL BRASKEL)
endif()
