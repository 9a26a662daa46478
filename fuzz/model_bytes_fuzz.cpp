// Arbitrary bytes as a kept model. The first byte chooses: even, the rest
// are the 3DS bytes of a 3DS entity; odd, the rest are an FBX file a model
// entity names. Bytes the 3DS check refuses build no model; what builds is
// a scene whose bounds can be taken; nothing the model names is read from
// a server or through a script.
#include "fuzz_support.h"

#include <osg/ComputeBoundsVisitor>
#include <osgDB/Registry>

#include "GuardedRead.h"
#include "ModelImport.h"

using vyfuzz::check;

namespace {

void walk(osg::Node* node)
{
    if (!node)
        return;
    osg::ComputeBoundsVisitor bounds;
    node->accept(bounds);
    (void)bounds.getBoundingBox();
}

bool pluginLoaded(const std::string& extension)
{
    osgDB::Registry* registry = osgDB::Registry::instance();
    return registry->getLibrary(registry->createLibraryNameForExtension(extension)) != nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vyfuzz::Scratch scratch("model_bytes_fuzz");
    if (size < 1 || !scratch.ready())
        return 0;
    const unsigned char* bytes = data + 1;
    const size_t length = size - 1;
    if (data[0] % 2 == 0) {
        const bool sound = lumevar::check3dsBytes(bytes, length).empty();
        osg::ref_ptr<osg::Node> node = lumevar::nodeFromBytes("3ds", bytes, length);
        check(sound || !node);
        walk(node.get());
    } else {
        const std::string path = scratch.write("model.fbx", bytes, length);
        if (path.empty())
            return 0;
        walk(lumevar::readModelChecked(path, lumevar::kFbxModel).get());
    }
    check(!pluginLoaded("lua") && !pluginLoaded("curl"));
    return 0;
}
