#pragma once
// Texture pictures kept with a model (the bytes of each picture file and its
// name) that stand in for the files the model names while it is read.
#include <cstddef>
#include <cstdint>

#include <osgDB/Options>

namespace lumevar {

// Gives the reader options a file finder and an image reader that answer a
// picture that is among the stored ones from its stored bytes; every other
// file is found and read as usual. A stored name is the picture's path in
// the model's folder (a bare name for one beside the model): it answers a
// file whose path ends with it (case ignored), the longest match first;
// failing that, the first picture of the file's bare name. Entries without
// bytes or name are passed over.
void useStoredTextures(osgDB::Options& options, unsigned char* const* data, const size_t* sizes,
                       const wchar_t* const* names, int32_t count);

} // namespace lumevar
