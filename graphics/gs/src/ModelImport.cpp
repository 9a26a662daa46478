/*
 * Turns model and picture bytes into scene graph nodes and images. importModel goes through
 * Assimp: materials become state sets, meshes become geometries, and the node tree is then rebuilt
 * over them by index, so both lists must be complete and in order first. nodeFromBytes and
 * imageFromBytes instead hand the bytes as a stream to the scene graph's own reader for the
 * extension, once the kind has been checked. These three answer a failure with null. readModelFile
 * leaves a named file to readModelChecked.
 */
#include "ModelImport.h"

#include "GuardedRead.h"

#include <algorithm>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <osg/Geode>
#include <osg/Geometry>
#include <osg/Material>
#include <osg/MatrixTransform>
#include <osg/Texture2D>
#include <osgDB/FileNameUtils>
#include <osgDB/Registry>

#include <sstream>
#include <stdexcept>
#include <string>

// The asset importer checks its own state as it reads, and a check that
// fails ends the program. A damaged file fails such checks, so a failed one
// ends the import with an error instead: the importer takes the exception
// for a failed read, and importModel catches what comes out of the steps
// after it. (The importer calls this through the dynamic linker, so this
// definition stands in for its own.)
namespace Assimp {

LUMEVAR_API void aiAssertViolation(const char* expression, const char* file, int line);

void aiAssertViolation(const char* expression, const char* file, int line)
{
    throw std::runtime_error(std::string("asset importer check failed: ") +
                             (expression ? expression : "") + " (" + (file ? file : "") + ":" +
                             std::to_string(line) + ")");
}

} // namespace Assimp

namespace lumevar {

namespace {

// A null material gives an empty state set, so the list in importModel keeps one entry for each
// material index.
osg::ref_ptr<osg::StateSet> stateOf(const aiMaterial* material, const std::string& folder)
{
    osg::ref_ptr<osg::StateSet> state = new osg::StateSet;
    if (!material)
        return state;
    // Get leaves the colour untouched when the material has none, so this grey stands.
    aiColor4D diffuse(0.8f, 0.8f, 0.8f, 1.0f);
    material->Get(AI_MATKEY_COLOR_DIFFUSE, diffuse);
    osg::ref_ptr<osg::Material> m = new osg::Material;
    m->setDiffuse(osg::Material::FRONT_AND_BACK,
                  osg::Vec4(diffuse.r, diffuse.g, diffuse.b, diffuse.a));
    state->setAttribute(m);
    aiString texture;
    // Assimp names an embedded texture by a star and its index, such as *0.
    if (material->GetTexture(aiTextureType_DIFFUSE, 0, &texture) == AI_SUCCESS &&
        texture.length > 0 && texture.data[0] != '*') {
        // A texture file named beside the model (embedded ones are left out),
        // read as a picture only.
        std::string name = texture.C_Str();
        // Backslashes come from Windows paths: textures\wood.png is tried as textures/wood.png
        // below the folder, then as wood.png right in it.
        std::replace(name.begin(), name.end(), '\\', '/');
        osg::ref_ptr<osg::Image> image = readPictureChecked(osgDB::concatPaths(folder, name));
        if (!image)
            image = readPictureChecked(osgDB::concatPaths(folder, osgDB::getSimpleFileName(name)));
        if (image)
            state->setTextureAttributeAndModes(0, new osg::Texture2D(image));
    }
    return state;
}

osg::ref_ptr<osg::Geometry> geometryOf(const aiMesh* mesh)
{
    if (!mesh || !mesh->HasPositions() || !mesh->HasFaces())
        return nullptr;
    osg::ref_ptr<osg::Geometry> geometry = new osg::Geometry;
    osg::ref_ptr<osg::Vec3Array> vertices = new osg::Vec3Array;
    for (unsigned i = 0; i < mesh->mNumVertices; ++i)
        vertices->push_back(
            osg::Vec3(mesh->mVertices[i].x, mesh->mVertices[i].y, mesh->mVertices[i].z));
    geometry->setVertexArray(vertices);
    if (mesh->HasNormals()) {
        osg::ref_ptr<osg::Vec3Array> normals = new osg::Vec3Array;
        for (unsigned i = 0; i < mesh->mNumVertices; ++i)
            normals->push_back(
                osg::Vec3(mesh->mNormals[i].x, mesh->mNormals[i].y, mesh->mNormals[i].z));
        geometry->setNormalArray(normals, osg::Array::BIND_PER_VERTEX);
    }
    if (mesh->HasTextureCoords(0)) {
        osg::ref_ptr<osg::Vec2Array> uv = new osg::Vec2Array;
        // Only the first channel is taken, and of its three components the first two.
        for (unsigned i = 0; i < mesh->mNumVertices; ++i)
            uv->push_back(osg::Vec2(mesh->mTextureCoords[0][i].x, mesh->mTextureCoords[0][i].y));
        geometry->setTexCoordArray(0, uv);
    }
    osg::ref_ptr<osg::DrawElementsUInt> triangles = new osg::DrawElementsUInt(GL_TRIANGLES);
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
        const aiFace& face = mesh->mFaces[f];
        if (face.mNumIndices != 3)
            continue; // points and lines left by the triangulation
        // An index past the vertices would read beyond the array when drawn: with 4 vertices only
        // 0 to 3 pass, and a face with one bad corner is dropped whole.
        bool inside = true;
        for (unsigned k = 0; k < 3; ++k)
            inside = inside && face.mIndices[k] < mesh->mNumVertices;
        if (!inside)
            continue;
        for (unsigned k = 0; k < 3; ++k)
            triangles->push_back(face.mIndices[k]);
    }
    // The sorting by primitive type puts points and lines into meshes of their own, which end
    // here.
    if (triangles->empty())
        return nullptr;
    geometry->addPrimitiveSet(triangles);
    return geometry;
}

osg::ref_ptr<osg::Node> nodeOf(const aiNode* node, const aiScene* scene,
                               const std::vector<osg::ref_ptr<osg::Geometry>>& meshes, int depth)
{
    // Deeper trees than any model has are cut off rather than recursed into.
    if (!node || depth > 256)
        return nullptr;
    const aiMatrix4x4& t = node->mTransformation; // row-major, column vectors
    // Scene graph matrices work on row vectors, so the columns are passed as rows. A shift by 5 in
    // x sits in a4 and must come thirteenth, at the start of the last row.
    osg::Matrixd matrix(t.a1, t.b1, t.c1, t.d1, t.a2, t.b2, t.c2, t.d2, t.a3, t.b3, t.c3, t.d3,
                        t.a4, t.b4, t.c4, t.d4);
    osg::ref_ptr<osg::MatrixTransform> transform = new osg::MatrixTransform(matrix);
    transform->setName(node->mName.C_Str());
    osg::ref_ptr<osg::Geode> geode;
    for (unsigned i = 0; i < node->mNumMeshes; ++i) {
        const unsigned index = node->mMeshes[i];
        // Null entries are meshes without triangles; an index out of range is passed over the same
        // way.
        if (index >= meshes.size() || !meshes[index])
            continue;
        if (!geode)
            geode = new osg::Geode;
        // The geometry is shared, not copied, when several nodes name one mesh.
        geode->addDrawable(meshes[index]);
    }
    if (geode)
        transform->addChild(geode);
    for (unsigned i = 0; i < node->mNumChildren; ++i)
        if (osg::ref_ptr<osg::Node> child = nodeOf(node->mChildren[i], scene, meshes, depth + 1))
            transform->addChild(child);
    return transform;
}

} // namespace

// The model is read from the bytes alone; the file name supplies the format hint, the folder for
// textures and the root's name. The Assimp scene belongs to the local importer and goes with it,
// so the nodes returned hold copies of its data.
osg::ref_ptr<osg::Node> importModel(const unsigned char* bytes, size_t length,
                                    const std::string& file)
{
    if (!bytes || length == 0)
        return nullptr;
    const std::string format = osgDB::getLowerCaseFileExtension(file);
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
    // A check that fails in aiAssertViolation, like any other exception out of this step, ends as
    // null and does not reach the caller.
    try {
        // The scene is checked before any further step works on it.
        scene =
            importer.ReadFileFromMemory(bytes, length,
                                        aiProcess_ValidateDataStructure | aiProcess_Triangulate |
                                            aiProcess_GenSmoothNormals | aiProcess_SortByPType,
                                        format.c_str());
    } catch (...) {
        return nullptr;
    }
    if (!scene || !scene->mRootNode || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE))
        return nullptr;
    const std::string folder = osgDB::getFilePath(file);
    std::vector<osg::ref_ptr<osg::StateSet>> states;
    // Meshes of one material share one state set, so a later change to it shows on all of them.
    for (unsigned i = 0; i < scene->mNumMaterials; ++i)
        states.push_back(stateOf(scene->mMaterials[i], folder));
    std::vector<osg::ref_ptr<osg::Geometry>> meshes;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        const aiMesh* mesh = scene->mMeshes[i];
        osg::ref_ptr<osg::Geometry> geometry = geometryOf(mesh);
        if (geometry && mesh->mMaterialIndex < states.size())
            geometry->setStateSet(states[mesh->mMaterialIndex]);
        // Null geometries are kept too: nodes name meshes by position, and leaving mesh 1 out
        // would make index 2 point at mesh 3.
        meshes.push_back(geometry);
    }
    osg::ref_ptr<osg::Node> root = nodeOf(scene->mRootNode, scene, meshes, 0);
    if (root)
        root->setName(file);
    return root;
}

namespace {

// The reader of the extension and a stream over the bytes.
osgDB::ReaderWriter* readerOver(const std::string& extension, const unsigned char* bytes,
                                size_t length, std::istringstream& in)
{
    // The stream belongs to the caller because it has to outlive the read; it gets a copy of the
    // bytes, and only when a reader was found.
    if (!bytes || length == 0 || extension.empty())
        return nullptr;
    osgDB::ReaderWriter* reader = readerWriterFor(extension);
    if (reader)
        in.str(std::string(reinterpret_cast<const char*>(bytes), length));
    return reader;
}

} // namespace

osg::ref_ptr<osg::Node> nodeFromBytes(const std::string& extension, const unsigned char* bytes,
                                      size_t length, const osgDB::Options* options)
{
    // Scene streams and 3DS bytes only; 3DS bytes are checked first.
    const unsigned kind = modelKindOf("model." + extension);
    if (kind != kSceneModel && kind != kThreeDsModel)
        return nullptr;
    if (kind == kThreeDsModel && !check3dsBytes(bytes, length).empty())
        return nullptr;
    std::istringstream in(std::ios::binary);
    osgDB::ReaderWriter* reader = readerOver(extension, bytes, length, in);
    if (!reader)
        return nullptr;
    osgDB::ReaderWriter::ReadResult result = reader->readNode(in, guardedOptions(options).get());
    // The result holds the node, so a reference is taken before the result goes out of scope.
    return result.validNode() ? osg::ref_ptr<osg::Node>(result.getNode()) : nullptr;
}

osg::ref_ptr<osg::Image> imageFromBytes(const std::string& extension, const unsigned char* bytes,
                                        size_t length)
{
    if (!isPictureExtension(extension))
        return nullptr;
    std::istringstream in(std::ios::binary);
    osgDB::ReaderWriter* reader = readerOver(extension, bytes, length, in);
    if (!reader)
        return nullptr;
    osgDB::ReaderWriter::ReadResult result = reader->readImage(in, guardedOptions().get());
    osg::ref_ptr<osg::Image> image = result.validImage() ? result.getImage() : nullptr;
    // An image without pixel data counts as a failed read.
    return image && image->data() ? image : nullptr;
}

osg::ref_ptr<osg::Node> readModelFile(const std::string& file)
{
    return file.empty() ? nullptr : readModelChecked(file, kAnyModel);
}

} // namespace lumevar
