# A roam of 240 frames exported as a 1280 x 720 H.264 video end to end
# against the ffmpeg program encoding the same pictures alone (goal: at
# most 1.3 times the encoder), beside the view's recording of the pictures,
# a bare camera rendering them, and the floor of an export of JPEG files:
# that camera writing each picture as a JPEG file, then the encoder on them.
if(TARGET OrvistaShell AND TARGET Lumevar AND TARGET OrvGeologyFixture)
  vy_add_benchmark(OrvistaRoamVideoBench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/orvista_roam_video_bench.cpp
    TEST_DEPS OrvistaShellTesting Lumevar OrvGeologyFixture)
  # The bare camera of the rendering floor.
  find_package(OpenSceneGraph 3.6 REQUIRED COMPONENTS osgDB osgViewer)
  target_include_directories(OrvistaRoamVideoBench SYSTEM PRIVATE ${OPENSCENEGRAPH_INCLUDE_DIRS})
  target_link_libraries(OrvistaRoamVideoBench PRIVATE ${OPENSCENEGRAPH_LIBRARIES})
  # The floor's JPEG files, written by libjpeg as the view's writer does.
  find_package(JPEG REQUIRED)
  target_link_libraries(OrvistaRoamVideoBench PRIVATE JPEG::JPEG)
  add_dependencies(OrvistaRoamVideoBench Formwell)
  file(GENERATE OUTPUT $<TARGET_FILE_DIR:OrvistaRoamVideoBench>/OrvistaRoamVideoBench.dlcfg
       CONTENT "Formwell.dll\n")
  # The smoke run writes 24 small frames and needs an X display.
  set_tests_properties(OrvistaRoamVideoBench.smoke PROPERTIES LABELS "bench;gl"
                       ENVIRONMENT "ORV_ROAM_VIDEO_BENCH_SMALL=1")
endif()
