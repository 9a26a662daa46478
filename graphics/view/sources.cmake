# The viewer of the graphics module: view kernel, scene roots and lights, main
# manipulator, interaction handlers, overlays and the host-window binding.
set(_v ${CMAKE_CURRENT_LIST_DIR})
list(APPEND LUMEVAR_VIEW_SOURCES
  ${_v}/src/HostGraphicsWindow.cpp
  ${_v}/src/ViewServices.cpp
  ${_v}/src/HUDAxis.cpp
  ${_v}/src/SceneIcons.cpp
  ${_v}/src/QnGpOsgModelObject.cpp
  ${_v}/src/CustomManipulator.cpp
  ${_v}/src/CustomManipulatorZoom.cpp
  ${_v}/src/BaseHandler.cpp
  ${_v}/src/ViewOperHandles.cpp
  ${_v}/src/ScenePick.cpp
  ${_v}/src/PolytopePrimitiveIntersector.cpp
  ${_v}/src/PickIntersectors.cpp
  ${_v}/src/PickSelect.cpp
  ${_v}/src/PickHandlers.cpp
  ${_v}/src/QnGpOsgViewKernelGs.cpp
  ${_v}/src/QnGpOsgViewKernelGsBackground.cpp
  ${_v}/src/QnGpOsgViewKernelGsManipulators.cpp
  ${_v}/src/QnGpOsgViewKernelGsCapture.cpp
  ${_v}/src/QnGpOsgViewKernelGsPoster.cpp
  ${_v}/src/PosterPrinter.cpp
  ${_v}/src/QnGpOsgViewKernelGsShared.cpp
  ${_v}/src/CameraPathHandler.cpp
  ${_v}/src/TravelFollowHandler.cpp
  ${_v}/src/QnFirstPersonCamera.cpp
  ${_v}/src/MeasureHandler.cpp
  ${_v}/src/DragClipHandler.cpp
  ${_v}/src/DraggerContainer.cpp
  ${_v}/src/ClipPlaneDraggers.cpp
  ${_v}/src/DragHandler.cpp
  ${_v}/src/CustomManipulatorOrtho3D.cpp
  ${_v}/src/CustomFlightManipulator.cpp
  ${_v}/src/CustomDriveManipulator.cpp
  ${_v}/src/ViewFiles.cpp
  ${_v}/src/SkyBox.cpp
  ${_v}/src/QnGpColorHudObject.cpp
  ${_v}/src/FrameworkBinding.cpp
  ${_v}/src/QnGsOsgView.cpp
  ${_v}/src/QnGsOsgViewFiles.cpp
  ${_v}/src/QnGsOsgDevice.cpp
  ${_v}/src/ViewMakers.cpp
  ${_v}/src/CQnGpOsgViewBaseUtils.cpp
  ${_v}/src/ViewControl.cpp
  ${_v}/src/ViewSideAnswers.cpp
)
list(APPEND LUMEVAR_VIEW_TSAN_TESTS
  ${_v}/tests/view_window_test.cpp
  ${_v}/tests/device_test.cpp
  ${_v}/tests/view_export_test.cpp
)
list(APPEND LUMEVAR_VIEW_TESTS
  ${_v}/tests/scene_roots_test.cpp
  ${_v}/tests/manipulator_test.cpp
  ${_v}/tests/handlers_test.cpp
  ${_v}/tests/view_window_test.cpp
  ${_v}/tests/device_test.cpp
  ${_v}/tests/view_utils_test.cpp
  ${_v}/tests/view_export_test.cpp
  ${_v}/tests/view_files_test.cpp
  ${_v}/tests/view_poster_test.cpp
  ${_v}/tests/color_legend_test.cpp
  ${_v}/tests/picking_test.cpp
  ${_v}/tests/navigation_test.cpp
  ${_v}/tests/measure_test.cpp
  ${_v}/tests/clip_test.cpp
  ${_v}/tests/dragger_test.cpp
  ${_v}/tests/ortho_test.cpp
)
# The world geometry's clip requests reaching this part's scene roots run in
# the drawing tests' program, on their scene set-up.
list(APPEND LUMEVAR_GS_TESTS ${_v}/tests/scene_clip_test.cpp)
unset(_v)
