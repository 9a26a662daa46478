#pragma once
// Texture pictures kept with a model (the bytes of each picture file and its
// name) that stand in for the files the model names while it is read.
#include <cstddef>
#include <cstdint>

#include <osgDB/Options>

namespace lumevar {

// Gives the reader options a file finder and an image reader that answer a
// picture whose name (without folder, case ignored) is among the stored
// ones from its stored bytes; every other file is found and read as
// usual. Entries without bytes or name are passed over.
void useStoredTextures(osgDB::Options& options, unsigned char* const* data, const size_t* sizes,
                       const wchar_t* const* names, int32_t count);

} // namespace lumevar
