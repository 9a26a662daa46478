# Fuzz target of a package's JSON members: arbitrary bytes read as the base
# information, the geometry index and the material table of a package.
if(TARGET OrvistaLoaders AND TARGET OrvistaPackage)
  find_package(jsoncpp CONFIG REQUIRED)
  vy_add_fuzz(package_members SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/package_members_fuzz.cpp
              LIBS JsonCpp::JsonCpp
              TEST_DEPS OrvistaLoaders OrvistaPackage)
endif()
