#pragma once
// The scene graph's read callback of the guarded reads: reader options that
// carry it send every read of a further file (a texture a model names, a
// file a scene references) through the guard.
#include <osgDB/Callbacks>

namespace lumevar {

class GuardedReadCallback : public osgDB::ReadFileCallback {
public:
    osgDB::ReaderWriter::ReadResult openArchive(const std::string& file,
                                                osgDB::ReaderWriter::ArchiveStatus status,
                                                unsigned int indexBlockSizeHint,
                                                const osgDB::Options* options) override;
    osgDB::ReaderWriter::ReadResult readObject(const std::string& file,
                                               const osgDB::Options* options) override;
    osgDB::ReaderWriter::ReadResult readImage(const std::string& file,
                                              const osgDB::Options* options) override;
    osgDB::ReaderWriter::ReadResult readHeightField(const std::string& file,
                                                    const osgDB::Options* options) override;
    osgDB::ReaderWriter::ReadResult readNode(const std::string& file,
                                             const osgDB::Options* options) override;
    osgDB::ReaderWriter::ReadResult readShader(const std::string& file,
                                               const osgDB::Options* options) override;
    osgDB::ReaderWriter::ReadResult readScript(const std::string& file,
                                               const osgDB::Options* options) override;
};

} // namespace lumevar
