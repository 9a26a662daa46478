# Graphics system and entity drawing: nodes, model, draw context, pools.
set(LUMEVAR_GS_DIR ${CMAKE_CURRENT_LIST_DIR})
list(APPEND LUMEVAR_GS_SOURCES
  ${LUMEVAR_GS_DIR}/src/CHandleStatusControl.cpp
  ${LUMEVAR_GS_DIR}/src/EntityAppearance.cpp
  ${LUMEVAR_GS_DIR}/src/ImGuiHandler.cpp
  ${LUMEVAR_GS_DIR}/src/InfoVisitor.cpp
  ${LUMEVAR_GS_DIR}/src/LumevarClientSets.cpp
  ${LUMEVAR_GS_DIR}/src/LumevarModule.cpp
  ${LUMEVAR_GS_DIR}/src/ModelImport.cpp
  ${LUMEVAR_GS_DIR}/src/NodeAppearance.cpp
  ${LUMEVAR_GS_DIR}/src/QnGsOsgModel.cpp
  ${LUMEVAR_GS_DIR}/src/QnGsOsgNode.cpp
  ${LUMEVAR_GS_DIR}/src/QnGsOsgUtils.cpp
  ${LUMEVAR_GS_DIR}/src/QnLumevarDraw.cpp
  ${LUMEVAR_GS_DIR}/src/QnLumevarGeometry.cpp
  ${LUMEVAR_GS_DIR}/src/QnLumevarGeometryClip.cpp
  ${LUMEVAR_GS_DIR}/src/QnLumevarGeometryDelaunay.cpp
  ${LUMEVAR_GS_DIR}/src/QnLumevarGeometryModels.cpp
  ${LUMEVAR_GS_DIR}/src/QnLumevarGeometryOperation.cpp
  ${LUMEVAR_GS_DIR}/src/QnLumevarGeometryParts.cpp
  ${LUMEVAR_GS_DIR}/src/QnLumevarGeometryRoads.cpp
  ${LUMEVAR_GS_DIR}/src/QnLumevarGeometryScene.cpp
  ${LUMEVAR_GS_DIR}/src/QnLumevarGeometryShapes.cpp
  ${LUMEVAR_GS_DIR}/src/QnLumevarGeometryValues.cpp
  ${LUMEVAR_GS_DIR}/src/QnLumevarImageOperate.cpp
  ${LUMEVAR_GS_DIR}/src/QnLumevarGeometryPoolMgr.cpp
  ${LUMEVAR_GS_DIR}/src/QnLumevarMeshData.cpp
  ${LUMEVAR_GS_DIR}/src/TranslucentPasses.cpp)
list(APPEND LUMEVAR_GS_TESTS
  ${LUMEVAR_GS_DIR}/tests/gs_services_test.cpp
  ${LUMEVAR_GS_DIR}/tests/image_operate_test.cpp
  ${LUMEVAR_GS_DIR}/tests/gs_render_test.cpp
  ${LUMEVAR_GS_DIR}/tests/translucency_render_test.cpp
  ${LUMEVAR_GS_DIR}/tests/gs_scene_test.cpp
  ${LUMEVAR_GS_DIR}/tests/lumevar_test_support.cpp
  ${LUMEVAR_GS_DIR}/tests/entity_frame_test.cpp
  ${LUMEVAR_GS_DIR}/tests/readback_test.cpp
  ${LUMEVAR_GS_DIR}/tests/value_strips_test.cpp
  ${LUMEVAR_GS_DIR}/tests/world_geometry_test.cpp
  ${LUMEVAR_GS_DIR}/tests/geometry_clip_test.cpp
  ${LUMEVAR_GS_DIR}/tests/geometry_delaunay_test.cpp
  ${LUMEVAR_GS_DIR}/tests/geometry_operation_test.cpp
  ${LUMEVAR_GS_DIR}/tests/geometry_parts_test.cpp
  ${LUMEVAR_GS_DIR}/tests/geometry_scene_test.cpp)
