#pragma once
// 3D Studio files: every mesh that a node of the file places (or, in a file
// without nodes, every mesh) becomes one triangle-mesh entity on layer
// "其他模型", in the colour of its first face's material. The item tree
// follows the node hierarchy: a root named after the file's own name, a
// group item for every node with children, and an entity item for every
// mesh entity beside the item of the node that places it.
//
// Meshes without faces, or with a face naming a missing vertex, are left
// out (their number goes to the log); a mesh that the database refuses
// leaves no item.
#include "orvista/FormatTable.h"

namespace orvista {

bool Import3ds(LoadHost host, const std::wstring& path, LoadResult& result);

} // namespace orvista
