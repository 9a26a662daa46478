# Fuzz target of the model bytes a record keeps: arbitrary bytes read as the
# 3DS bytes of a 3DS entity or as an FBX file a model entity names.
if(TARGET Lumevar)
  vy_add_fuzz(model_bytes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/model_bytes_fuzz.cpp
              TEST_DEPS Lumevar)
endif()
