# Start-up tests of the host framework. Each program runs from a folder of
# its own (modules resolve in the program's folder): one beside a recording
# graphics module, recording modules and their list files, one with no
# graphics module at all.
set(ORV_HOST_DIR ${CMAKE_BINARY_DIR}/bin/orvhost)
set(ORV_NOGS_DIR ${CMAKE_BINARY_DIR}/bin/orvhost_nogs)
set(ORV_HOST_SRC ${CMAKE_CURRENT_SOURCE_DIR}/tests/host)

# The event log and the recording host the host tests and the host benchmark
# share (testing/host).
add_library(OrvHostTestLog SHARED ${CMAKE_CURRENT_SOURCE_DIR}/testing/host/host_test_log.cpp)
set_target_properties(OrvHostTestLog PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ORV_HOST_DIR})
target_include_directories(OrvHostTestLog PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/testing/host)
vy_test_support(OrvHostTestLog)

add_library(OrvHostPlain MODULE ${ORV_HOST_SRC}/test_plain_library.cpp)
target_link_libraries(OrvHostPlain PRIVATE OrvHostTestLog)
set_target_properties(OrvHostPlain PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ORV_HOST_DIR})

foreach(tag A B C)
  add_library(OrvHostMod${tag} MODULE ${ORV_HOST_SRC}/test_module.cpp)
  target_compile_definitions(OrvHostMod${tag} PRIVATE ORV_HOST_MODULE_TAG="${tag}")
  target_link_libraries(OrvHostMod${tag} PRIVATE OrvHostTestLog VyRxClass)
  set_target_properties(OrvHostMod${tag} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ORV_HOST_DIR}
                        CXX_VISIBILITY_PRESET hidden)
endforeach()

# The recording graphics module under the graphics module's file name.
add_library(OrvHostGraphics MODULE ${ORV_HOST_SRC}/test_graphics_module.cpp)
target_link_libraries(OrvHostGraphics PRIVATE Orvandelix OrvHostTestLog)
set_target_properties(OrvHostGraphics PROPERTIES OUTPUT_NAME Lumevar
                      LIBRARY_OUTPUT_DIRECTORY ${ORV_HOST_DIR} CXX_VISIBILITY_PRESET hidden
                      BUILD_RPATH "\$ORIGIN;\$ORIGIN/..")

# Module lists: the graphics module's plain libraries, the framework's list
# (A, B) and the program's list (B, C: B is left to the framework's linker).
file(WRITE ${ORV_HOST_DIR}/Lumevar.dll.dlcfg "// plain libraries\n[Libraries]\nOrvHostPlain.dll\n")
file(WRITE ${ORV_HOST_DIR}/libOrvandelix.so.dlcfg "OrvHostModA.dll\nOrvHostModB.dll\n")
file(WRITE ${ORV_HOST_DIR}/OrvandelixHostTests.dlcfg "OrvHostModB.dll\nOrvHostModC.dll\n")

vy_add_gtest(OrvandelixHostTests
  SOURCES ${ORV_HOST_SRC}/host_startup_test.cpp ${ORV_HOST_SRC}/host_view_test.cpp
  TSAN_SOURCES ${ORV_HOST_SRC}/host_startup_test.cpp
  LIBS Orvandelix OrvHostTestLog
  TIMEOUT 120)
set_target_properties(OrvandelixHostTests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORV_HOST_DIR}
                      BUILD_RPATH "\$ORIGIN;\$ORIGIN/..")
target_include_directories(OrvandelixHostTests PRIVATE ${ORV_HOST_SRC}
                           ${CMAKE_CURRENT_SOURCE_DIR}/src/imp)
add_dependencies(OrvandelixHostTests OrvHostPlain OrvHostModA OrvHostModB OrvHostModC
                 OrvHostGraphics)

vy_add_gtest(OrvandelixHostNoGsTests
  SOURCES ${ORV_HOST_SRC}/host_nogs_test.cpp
  LIBS Orvandelix OrvHostTestLog
  TIMEOUT 120)
set_target_properties(OrvandelixHostNoGsTests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORV_NOGS_DIR}
                      BUILD_RPATH "\$ORIGIN;\$ORIGIN/..;\$ORIGIN/../orvhost")
