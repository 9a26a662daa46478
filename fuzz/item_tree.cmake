# Fuzz target of the item trees: arbitrary bytes read as item-tree XML, as
# the element-tree JSON of a package, as the geology tree JSON and as the two
# texts of an object-database file's tree.
if(TARGET OrvistaCore)
  vy_add_fuzz(item_tree SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/item_tree_fuzz.cpp
              TEST_DEPS OrvistaCore)
endif()
