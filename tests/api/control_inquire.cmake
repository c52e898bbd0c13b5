# Control and inquire dispatch. The control integer's tests need nothing but
# the header; the dispatch tests go through the exports against the stand-ins.
vortane_add_test(control_value_tests SOURCES ${CMAKE_CURRENT_LIST_DIR}/control_value_tests.cpp)
target_include_directories(control_value_tests PRIVATE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR}/src)

vortane_add_test(control_inquire_tests
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/control_inquire_tests.cpp
  LIBS vortane_core MIL BRASKEL)
target_include_directories(control_inquire_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
