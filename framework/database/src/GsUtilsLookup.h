#pragma once
// The graphics utilities that carry the file-version switch of the mesh
// entity streams.
class QnGsUtils;

namespace orv {

// Those of the current document's graphics manager, else those registered
// with the working database, or null.
QnGsUtils* currentGsUtils();

// Whether a mesh entity stream carries the fields of its class: while a file
// is being read on this thread, as that file's header says; otherwise while
// the utilities' file version is 1, and always when there are no utilities
// (the stream is then read as it is written).
bool entityStreamsCarryFields();

// The file version of the header being read, kept for the reading thread
// while the reader takes the file's records apart, so that a read without
// graphics utilities still reads each entity stream as its file wrote it.
class ScopedFileVersion {
public:
    explicit ScopedFileVersion(int version);
    ~ScopedFileVersion();
    ScopedFileVersion(const ScopedFileVersion&) = delete;
    ScopedFileVersion& operator=(const ScopedFileVersion&) = delete;

private:
    int m_saved;
};

} // namespace orv
