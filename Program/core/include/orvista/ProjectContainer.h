#pragma once
// The project container (.vypx): a 32-byte UTF-16LE magic "QN-FILE-FM-VYPX",
// the version 1.01 as a double, a UInt64 record count, 1144-byte member
// records (id, offset, length, reserved, kind, name, source path) and then
// the members' bytes one after the other.
#include <cstdint>
#include <string>
#include <vector>

namespace orvista {

struct ContainerMember {
    std::wstring id;    // "{...}" GUID text
    int64_t offset = 0; // absolute position of the first byte
    int64_t length = 0;
    int32_t reserved = 0;    // a member whose reserved field is not 0 is skipped
    int32_t kind = 1;        // 0 the project index, 1 any other member
    std::wstring name;       // file name of the member
    std::wstring sourcePath; // path it was written from
};

constexpr size_t kContainerRecordSize = 1144;
constexpr double kContainerVersion = 1.01;

// One member to write: the file its bytes come from, and the path its
// record names (file name and source path), which may differ (a save
// gathers its members in temporary files and records them under the names
// the project's readers expect).
struct ContainerSource {
    std::wstring file;
    std::wstring recordedPath;
};

// Writes the files as members (the first with kind 0) through a temporary
// file that replaces path only when complete. A file that cannot be read or
// is empty is left out. Each record's source path is the recorded path with
// backslashes as separators (readers take the folder up to the last
// backslash), its file name the last component. False (with a reason) when
// nothing could be written.
bool WriteProjectContainer(const std::wstring& path, const std::vector<ContainerSource>& files,
                           std::wstring& error);
// The same, each file recorded under its own path.
bool WriteProjectContainer(const std::wstring& path, const std::vector<std::wstring>& files,
                           std::wstring& error);

// True when the file starts with the container magic.
bool IsProjectContainer(const std::wstring& path);

// Reads and checks the member table: the table (48 + n x 1144 bytes) and
// every member must lie inside the file. Only version 1.01 is read (a
// version that rounds to 1.01 in hundredths and is not above it); older and
// newer containers are refused with a reason.
bool ReadProjectContainer(const std::wstring& path, double& version,
                          std::vector<ContainerMember>& members, std::wstring& error);

// Unpacks the members into workFolder, never outside it (stored source
// paths are not followed): the index, the object database, the monitoring
// and the construction data take the working names "Index.idx",
// "Geometry.vyb", "Monitor.db", "Construction.db", each member found by its
// stored name (".idx", ".vyb", ".mon", ".con" or the working name itself;
// a member of the first four whose name says nothing by its position);
// further members their own file name, reduced to a plain name. A member
// whose reserved field is not 0 or whose length is 0 is skipped. On
// failure nothing unpacked stays. unpacked[i] is the path of member i (""
// when it was skipped).
bool UnpackProjectContainer(const std::wstring& path, const std::wstring& workFolder,
                            std::vector<std::wstring>& unpacked, std::wstring& error);

} // namespace orvista
