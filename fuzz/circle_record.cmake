# Fuzz target of the kernel's circle record: a circle read from arbitrary
# bytes.
if(TARGET Strandel)
  vy_add_fuzz(circle_record SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/circle_record_fuzz.cpp
              TEST_DEPS Strandel VyPlatform)
endif()
