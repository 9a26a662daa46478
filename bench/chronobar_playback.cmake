# Playback drift of the time-axis library and its video export against the
# ffmpeg program.
find_program(VY_FFMPEG ffmpeg)
vy_add_benchmark(ChronobarPlaybackBench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/chronobar_playback_bench.cpp
  TEST_DEPS Chronobar Orvandelix OrvandelixTesting VyPlatform
  # Playback runs in real time: the smoke run plays at 24 frames per second
  # only (20 s instead of a minute).
  SMOKE_FILTER "BM_PlaybackDrift/24|BM_VideoExport")
target_compile_definitions(ChronobarPlaybackBench PRIVATE VY_FFMPEG="${VY_FFMPEG}")
