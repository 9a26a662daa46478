# The graphics module inside the framework: one program loads it by file
# name only (it must not link it, to see it unloaded), one runs the
# framework's redraw against the module's model. Both run from the module
# folder, where libLumevar.so lies.
set(_f ${CMAKE_CURRENT_LIST_DIR})
vy_add_gtest(LumevarModuleLoadTests
  SOURCES ${_f}/gs_module_load_test.cpp
  LIBS ${CMAKE_DL_LIBS}
  TEST_DEPS Orvandelix
  TIMEOUT 120)
target_include_directories(LumevarModuleLoadTests PRIVATE ${_f})
add_dependencies(LumevarModuleLoadTests Lumevar)

vy_add_gtest(LumevarRedrawTests
  SOURCES ${_f}/gs_redraw_test.cpp
  LIBS Lumevar LumevarTesting
  TEST_DEPS OrvandelixTesting
  LABELS gl
  TIMEOUT 120)
target_include_directories(LumevarRedrawTests PRIVATE ${_f} ${_f}/..)
unset(_f)
