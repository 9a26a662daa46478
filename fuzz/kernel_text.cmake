# Fuzz target of the kernel's text records: a line's two-point record read
# from arbitrary bytes.
if(TARGET Strandel)
  vy_add_fuzz(kernel_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/kernel_text_fuzz.cpp
              TEST_DEPS Strandel VyPlatform)
endif()
