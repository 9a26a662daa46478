# Fuzz target of the program's mesh-set file (the model member of older
# project containers): arbitrary bytes read into a model holding an entity.
if(TARGET OrvistaCore)
  vy_add_fuzz(mesh_set SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mesh_set_fuzz.cpp TEST_DEPS OrvistaCore)
endif()
