// Project containers unpacked into a work folder that already holds a file,
// a folder and symbolic links to a file and a folder outside it. The first
// byte chooses the input: 0 the rest is a container file; 1 the rest lists
// members (a flags byte, a name length and UTF-8 name, a data length and
// the data, per member) that are written as a container. A refused container
// leaves every file as it was; an accepted one changes nothing outside the
// work folder, and every member it unpacked is a plain file directly in the
// folder holding the member's bytes.
#include "fuzz_support.h"
#include "orvista/ProjectContainer.h"
#include "orvista/Utilities.h"

#include <vyplat/Folders.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvista;
using vyfuzz::check;

namespace {

void writeAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every entry below the folder, links not followed: its kind and its bytes
// (a link's target, a file's content).
using Snapshot = std::map<std::string, std::string>;
void snapshot(const std::string& folder, Snapshot& out)
{
    for (const auto& entry : vyplat::listFolder(vyplat::utf8ToWide(folder))) {
        const std::string path = vyplat::toFsPath(entry.first);
        struct stat st;
        check(::lstat(path.c_str(), &st) == 0);
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
            out[path] = "link:" + std::string(target, n > 0 ? size_t(n) : 0);
        } else if (S_ISDIR(st.st_mode)) {
            out[path] = "folder";
            snapshot(path, out);
        } else {
            out[path] = "file:" + vyfuzz::readFile(path);
        }
    }
}

void put16(std::string& s, size_t at, const std::wstring& text, size_t chars)
{
    const std::string bytes = vyplat::wideToUtf16le(text);
    std::memcpy(&s[at], bytes.data(), std::min(bytes.size(), 2 * (chars - 1)));
}

void put64(std::string& s, size_t at, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        s[at + i] = char(v >> (8 * i));
}

// A container of the listed members, laid out as the writer lays it out.
std::string buildContainer(const uint8_t* p, size_t n)
{
    struct Member {
        uint8_t flags;
        std::wstring name;
        std::string data;
    };
    std::vector<Member> members;
    size_t i = 0;
    while (i + 2 <= n && members.size() < 16) {
        Member m;
        m.flags = p[i];
        const size_t nameLength = std::min<size_t>(p[i + 1], n - i - 2);
        m.name =
            vyplat::utf8ToWide(std::string(reinterpret_cast<const char*>(p + i + 2), nameLength));
        i += 2 + nameLength;
        const size_t dataLength = i < n ? std::min<size_t>(p[i], n - i - 1) : 0;
        if (i < n)
            m.data.assign(reinterpret_cast<const char*>(p + i + 1), dataLength);
        i += 1 + dataLength;
        members.push_back(m);
    }
    std::string out(48 + members.size() * kContainerRecordSize, '\0');
    put16(out, 0, L"QN-FILE-FM-VYPX", 16);
    const double version = kContainerVersion;
    std::memcpy(&out[32], &version, 8);
    put64(out, 40, members.size());
    uint64_t offset = out.size();
    for (size_t k = 0; k < members.size(); ++k) {
        const size_t r = 48 + k * kContainerRecordSize;
        put16(out, r, L"{00000000-0000-0000-0000-000000000000}", 40);
        put64(out, r + 80, offset);
        put64(out, r + 88, members[k].data.size());
        out[r + 96] = char(members[k].flags & 1); // reserved: skipped
        out[r + 100] = char(k == 0 ? 0 : 1);
        put16(out, r + 104, members[k].name, 260);
        offset += members[k].data.size();
    }
    for (const Member& m : members)
        out += m.data;
    return out;
}

void unpack(const std::string& root, const uint8_t* data, size_t size)
{
    const std::string work = root + "/work", outside = root + "/outside";
    check(::mkdir(root.c_str(), 0700) == 0 && ::mkdir(work.c_str(), 0700) == 0 &&
          ::mkdir(outside.c_str(), 0700) == 0 && ::mkdir((work + "/sub").c_str(), 0700) == 0);
    writeAll(outside + "/victim", "victim");
    writeAll(work + "/Index.idx", "old index");
    writeAll(work + "/Monitor.db", "old monitoring data");
    check(::symlink((outside + "/victim").c_str(), (work + "/Geometry.vyb").c_str()) == 0);
    check(::symlink("../outside/victim", (work + "/victim").c_str()) == 0);
    check(::symlink(outside.c_str(), (work + "/link").c_str()) == 0);
    const std::string container =
        data[0] % 2 == 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1)
                         : buildContainer(data + 1, size - 1);
    writeAll(root + "/p.vypx", container);

    Snapshot before;
    snapshot(root, before);
    double version = 0;
    std::vector<ContainerMember> members;
    std::wstring error;
    const bool readable =
        ReadProjectContainer(vyplat::utf8ToWide(root + "/p.vypx"), version, members, error);
    std::vector<std::wstring> unpacked;
    error.clear();
    const bool ok = UnpackProjectContainer(vyplat::utf8ToWide(root + "/p.vypx"),
                                           vyplat::utf8ToWide(work), unpacked, error);
    Snapshot after;
    snapshot(root, after);
    if (!ok) {
        check(!error.empty() && unpacked.empty() && after == before);
        return;
    }
    check(readable && unpacked.size() == members.size());
    std::set<std::string> written;
    for (size_t i = 0; i < unpacked.size(); ++i) {
        if (unpacked[i].empty())
            continue;
        const std::string path = vyplat::toFsPath(unpacked[i]);
        check(path.compare(0, work.size() + 1, work + "/") == 0);
        check(path.find('/', work.size() + 1) == std::string::npos);
        check(written.insert(path).second);
        const ContainerMember& m = members[i];
        check(after[path] == "file:" + container.substr(static_cast<size_t>(m.offset),
                                                        static_cast<size_t>(m.length)));
    }
    // Nothing else changed, inside the folder or out of it.
    for (const auto& entry : before)
        if (!written.count(entry.first))
            check(after.count(entry.first) && after[entry.first] == entry.second);
    for (const auto& entry : after)
        check(before.count(entry.first) || written.count(entry.first));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vyfuzz::Scratch scratch("project_container_fuzz");
    if (size == 0 || !scratch.ready())
        return 0;
    const std::string root = scratch.folder() + "/run";
    unpack(root, data, size);
    vyplat::removeFolderTree(vyplat::utf8ToWide(root));
    return 0;
}
