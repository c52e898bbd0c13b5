# Control and inquire dispatch: the tables of control and inquire types and
# their dispatchers, AppContext::control and AppContext::inquire.
target_sources(vortane_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/control_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/inquire_table.cpp)
