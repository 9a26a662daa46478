# The view inside the framework: a document's entities drawn by the
# framework's redraw into a view on a hosted window. It runs from the module
# folder, where the framework finds libLumevar.so.
set(_f ${CMAKE_CURRENT_LIST_DIR})
vy_add_gtest(LumevarViewFrameworkTests
  SOURCES ${_f}/view_framework_test.cpp
  LIBS Lumevar LumevarQt LumevarTesting
  TEST_DEPS OrvandelixTesting
  LABELS gl
  TIMEOUT 120)
target_include_directories(LumevarViewFrameworkTests PRIVATE ${_f}/..)
unset(_f)

# Picking through the hosted window: clicks, rubber bands and the zoom window
# driven with the window's own mouse events.
set(_f ${CMAKE_CURRENT_LIST_DIR})
vy_add_gtest(LumevarPickingWindowTests
  SOURCES ${_f}/picking_window_test.cpp
  LIBS Lumevar LumevarQt LumevarTesting
  TEST_DEPS OrvandelixTesting
  LABELS gl
  TIMEOUT 120)
target_include_directories(LumevarPickingWindowTests PRIVATE ${_f}/..)
unset(_f)

# Entity dragging through the hosted window.
set(_f ${CMAKE_CURRENT_LIST_DIR})
vy_add_gtest(LumevarDragWindowTests
  SOURCES ${_f}/drag_window_test.cpp
  LIBS Lumevar LumevarQt LumevarTesting
  TEST_DEPS OrvandelixTesting
  LABELS gl
  TIMEOUT 120)
target_include_directories(LumevarDragWindowTests PRIVATE ${_f}/..)
unset(_f)
