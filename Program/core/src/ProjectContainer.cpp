/*
 * Packs several files into one container and unpacks them into a work folder. A container is a
 * 48-byte head, a table of fixed-size records, then the members' data end to end in table order.
 * Writing measures the sources first, so that all offsets are known before the table goes out.
 * Unpacking first has ReadProjectContainer check the head and table, then picks a file name for
 * each member, writes the data to a staging folder and finally renames it into place. Numbers in
 * the table are stored low byte first and text as UTF-16LE in fixed fields.
 */
#include "orvista/ProjectContainer.h"

#include "orvista/Utilities.h"

#include <vyplat/Folders.h>
#include <vyplat/Paths.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

namespace orvista {

namespace {

const wchar_t kMagic[] = L"QN-FILE-FM-VYPX";
// 16 MiB, the largest piece copied at once, so a big member does not have to fit in memory.
constexpr int64_t kChunk = int64_t(1) << 24;

struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

void putU64(unsigned char* p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint64_t getU64(const unsigned char* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= uint64_t(p[i]) << (8 * i);
    return v;
}
void putU32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint32_t getU32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// UTF-16LE text into a fixed field of chars characters, NUL-terminated (cut when too long).
void putText(unsigned char* p, size_t chars, const std::wstring& text)
{
    std::string bytes = vyplat::wideToUtf16le(text);
    // One character is kept for the terminator: a 40-character field takes up 80 bytes and holds
    // at most 78 bytes of text. The memset below supplies the zeros after it.
    size_t max = 2 * (chars - 1);
    if (bytes.size() > max)
        bytes.resize(max);
    std::memset(p, 0, 2 * chars);
    std::memcpy(p, bytes.data(), bytes.size());
}
std::wstring getText(const unsigned char* p, size_t chars)
{
    size_t n = 0;
    // Stops at the end of the field too, so text without a terminator does not run into the next
    // field.
    while (n < chars && (p[2 * n] || p[2 * n + 1]))
        ++n;
    return vyplat::utf16leToWide(reinterpret_cast<const char*>(p), 2 * n);
}

// Byte positions here and in decode must stay the same. The id takes bytes 0 to 79, and each
// 260-character text takes 520 bytes, so name runs from 104 to 623 and sourcePath from 624 to
// 1143. The record size must cover all of them.
void encode(const ContainerMember& m, unsigned char* r)
{
    std::memset(r, 0, kContainerRecordSize);
    putText(r, 40, m.id);
    putU64(r + 80, static_cast<uint64_t>(m.offset));
    putU64(r + 88, static_cast<uint64_t>(m.length));
    putU32(r + 96, static_cast<uint32_t>(m.reserved));
    putU32(r + 100, static_cast<uint32_t>(m.kind));
    putText(r + 104, 260, m.name);
    putText(r + 624, 260, m.sourcePath);
}

ContainerMember decode(const unsigned char* r)
{
    ContainerMember m;
    m.id = getText(r, 40);
    m.offset = static_cast<int64_t>(getU64(r + 80));
    m.length = static_cast<int64_t>(getU64(r + 88));
    m.reserved = static_cast<int32_t>(getU32(r + 96));
    m.kind = static_cast<int32_t>(getU32(r + 100));
    m.name = getText(r + 104, 260);
    m.sourcePath = getText(r + 624, 260);
    return m;
}

// Reads errno, so it has to be called before another library call can change it.
std::wstring reason() { return vyplat::utf8ToWide(std::strerror(errno)); }

// A member name reduced to one plain file name inside the work folder.
std::wstring plainName(const std::wstring& name)
{
    std::wstring base = name;
    // Both kinds of slash count whatever the platform, so "a/b\c.idx" becomes "c.idx". An empty
    // result means that the name cannot be used.
    size_t cut = base.find_last_of(L"/\\");
    if (cut != std::wstring::npos)
        base = base.substr(cut + 1);
    if (base.empty() || base == L"." || base == L"..")
        return std::wstring();
    for (wchar_t c : base)
        if (c < 32 || c == L':')
            return std::wstring();
    return base;
}

// The position in this array is the role number, and kSuffixes in memberRoles must keep the same
// order.
const wchar_t* const kWorkingNames[] = {L"Index.idx", L"Geometry.vyb", L"Monitor.db",
                                        L"Construction.db"};

// The working file each member stands for (0 index, 1 object database,
// 2 monitoring, 3 construction data; -1 any other file). Members say what
// they are by their stored names ("~<title>.idx", ".vyb", ".mon", ".con", or
// the working names themselves): a save leaves out what is missing, so
// positions alone do not tell. A member whose name says nothing takes the
// first role of its position that no named member took.
std::vector<int> memberRoles(const std::vector<ContainerMember>& members)
{
    static const wchar_t* const kSuffixes[] = {L"idx", L"vyb", L"mon", L"con"};
    std::vector<int> roles(members.size(), -1);
    bool named[4] = {false, false, false, false};
    // First pass: names claim roles, and the first member that matches wins. A second ".idx"
    // member stays at -1, as do members that are empty or have reserved set.
    for (size_t i = 0; i < members.size(); ++i) {
        if (members[i].reserved != 0 || members[i].length == 0)
            continue;
        const std::wstring lower = ToLower(plainName(members[i].name));
        for (int r = 0; r < 4 && roles[i] < 0; ++r)
            if (!named[r] &&
                (lower == ToLower(kWorkingNames[r]) || GetFileExtension(lower) == kSuffixes[r])) {
                roles[i] = r;
                named[r] = true;
            }
    }
    // Second pass: only the first four positions can stand for a role. If "~a.vyb" comes first and
    // "data.bin" second, role 1 is already taken by name, so "data.bin" keeps -1. The says test
    // stops a spare ".idx" member from getting a role through its position.
    for (size_t i = 0; i < members.size() && i < 4; ++i) {
        const std::wstring lower = ToLower(plainName(members[i].name));
        bool says = false;
        for (int r = 0; r < 4; ++r)
            says = says || lower == ToLower(kWorkingNames[r]) ||
                   GetFileExtension(lower) == kSuffixes[r];
        if (roles[i] < 0 && !says && !named[i]) {
            roles[i] = static_cast<int>(i);
            named[i] = true;
        }
    }
    return roles;
}

} // namespace

bool WriteProjectContainer(const std::wstring& path, const std::vector<std::wstring>& files,
                           std::wstring& error)
{
    // Each file is recorded under the same path it is read from.
    std::vector<ContainerSource> sources;
    for (const std::wstring& file : files)
        sources.push_back({file, file});
    return WriteProjectContainer(path, sources, error);
}

bool WriteProjectContainer(const std::wstring& path, const std::vector<ContainerSource>& files,
                           std::wstring& error)
{
    std::vector<ContainerMember> members;
    // Runs parallel to members: entry k is the file to read for member k. The two must grow
    // together, because skipped files shift the positions.
    std::vector<std::wstring> fromFiles;
    for (size_t i = 0; i < files.size(); ++i) {
        const int64_t size = vyplat::regularFileSize(files[i].file);
        // Files with no content get no record, and that is not an error.
        if (size <= 0)
            continue;
        ContainerMember m;
        m.id = L"{" + vyplat::newGuidText() + L"}";
        m.length = size;
        // Kind 0 goes only to the first file of the input list. If that one was skipped, all
        // members get kind 1.
        m.kind = members.empty() && i == 0 ? 0 : 1;
        m.sourcePath = files[i].recordedPath;
        std::replace(m.sourcePath.begin(), m.sourcePath.end(), L'/', L'\\');
        // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole text
        // becomes the name.
        m.name = m.sourcePath.substr(m.sourcePath.find_last_of(L'\\') + 1);
        members.push_back(m);
        fromFiles.push_back(files[i].file);
    }
    vyplat::ReplacingFile out(path);
    if (!out.file()) {
        error = L"无法写入文件：" + reason();
        return false;
    }
    FILE* f = out.file();
    // The head holds the mark in bytes 0 to 31, the version as a raw double in 32 to 39 and the
    // member count in 40 to 47. The mark's 15 characters exactly fill its field beside the
    // terminator; a longer one would be cut and no longer match on reading.
    unsigned char head[48] = {};
    putText(head, 16, kMagic);
    double version = kContainerVersion;
    std::memcpy(head + 32, &version, 8);
    putU64(head + 40, members.size());
    // Data starts right after the table. For two members of 100 and 50 bytes, the second offset is
    // the first plus 100.
    int64_t offset = 48 + static_cast<int64_t>(members.size() * kContainerRecordSize);
    for (auto& m : members) {
        m.offset = offset;
        offset += m.length;
    }
    std::vector<unsigned char> record(kContainerRecordSize);
    bool ok = std::fwrite(head, 1, 48, f) == 48;
    for (const auto& m : members) {
        encode(m, record.data());
        ok = ok && std::fwrite(record.data(), 1, record.size(), f) == record.size();
    }
    std::vector<char> buffer(static_cast<size_t>(kChunk));
    for (size_t k = 0; k < members.size(); ++k) {
        const ContainerMember& m = members[k];
        File in(std::fopen(vyplat::toFsPath(fromFiles[k]).c_str(), "rb"));
        int64_t left = m.length;
        while (ok && in && left > 0) {
            size_t want = static_cast<size_t>(std::min(left, kChunk));
            size_t got = std::fread(buffer.data(), 1, want, in.get());
            // A short read means the file shrank after it was measured. Bytes added since then are
            // not copied, as left started from the measured length.
            if (got != want)
                break;
            ok = std::fwrite(buffer.data(), 1, got, f) == got;
            left -= static_cast<int64_t>(got);
        }
        // The table is already written with this length and the offsets that follow from it, so a
        // member must supply exactly that many bytes. A source that could not be opened ends here
        // as well.
        if (left != 0) {
            error = L"无法读取 " + fromFiles[k] + L"：文件在保存时改变了。";
            return false;
        }
    }
    if (!ok || !out.commit()) {
        error = L"无法写入文件：" + reason();
        return false;
    }
    return true;
}

// Looks only at the 32 bytes of the mark. A true result says nothing about the version or the
// table, so ReadProjectContainer can still refuse the file.
bool IsProjectContainer(const std::wstring& path)
{
    File f(std::fopen(vyplat::toFsPath(path).c_str(), "rb"));
    unsigned char head[32];
    if (!f || std::fread(head, 1, 32, f.get()) != 32)
        return false;
    return getText(head, 16) == kMagic;
}

bool ReadProjectContainer(const std::wstring& path, double& version,
                          std::vector<ContainerMember>& members, std::wstring& error)
{
    // Cleared at the start and again on a bad record, so a failed read leaves no members behind.
    members.clear();
    File f(std::fopen(vyplat::toFsPath(path).c_str(), "rb"));
    if (!f) {
        error = L"无法打开文件：" + reason();
        return false;
    }
    const int64_t size = vyplat::openFileSize(f.get());
    if (size < 0) {
        error = L"无法打开文件：" + reason();
        return false;
    }
    unsigned char head[48];
    if (std::fread(head, 1, 48, f.get()) != 48 || getText(head, 16) != kMagic) {
        error = L"文件不是工程文件（缺少文件标识）。";
        return false;
    }
    std::memcpy(&version, head + 32, 8);
    // Versions that round to 1.01 in hundredths and are not above 1.01;
    // compared as doubles, so that any stored value (huge, NaN) is refused.
    const double hundredths = version * 100 + 0.5;
    // A stored 1.01 gives 101.5 and passes, while 1.00 gives 100.5 and 1.02 gives 102.5, and both
    // are refused. Comparisons with NaN are false, so the negated tests refuse it too.
    if (!(version < kContainerVersion + 0.001) || !(hundredths >= 101 && hundredths < 102)) {
        // Older containers hold no member table this program knows.
        error = version >= kContainerVersion + 0.001 ? L"工程文件的版本比本程序新，无法读取。"
                                                     : L"工程文件的版本不受支持。";
        return false;
    }
    // The table must lie inside the file before anything is made for it.
    const uint64_t n = getU64(head + 40);
    // The head has just been read in full, so size - 48 is not negative. Dividing the size, rather
    // than multiplying n, keeps a huge count from wrapping round.
    if (n > static_cast<uint64_t>(size - 48) / kContainerRecordSize) {
        error = L"工程文件已损坏（成员表超出文件）。";
        return false;
    }
    std::vector<unsigned char> record(kContainerRecordSize);
    for (uint64_t i = 0; i < n; ++i) {
        if (std::fread(record.data(), 1, record.size(), f.get()) != record.size()) {
            error = L"工程文件已损坏（成员表不完整）。";
            members.clear();
            return false;
        }
        ContainerMember m = decode(record.data());
        // Written as a subtraction because offset + length could overflow. The earlier tests make
        // size - offset zero or more: with size 1000 and offset 900, a length of 200 is over the
        // 100 left and is refused.
        if (m.offset < 0 || m.length < 0 || m.offset > size || m.length > size - m.offset) {
            error = L"工程文件已损坏（成员 " + m.name + L" 超出文件）。";
            members.clear();
            return false;
        }
        members.push_back(m);
    }
    return true;
}

bool UnpackProjectContainer(const std::wstring& path, const std::wstring& workFolderIn,
                            std::vector<std::wstring>& unpacked, std::wstring& error)
{
    unpacked.clear();
    double version = 0;
    std::vector<ContainerMember> members;
    if (!ReadProjectContainer(path, version, members, error))
        return false;
    std::wstring workFolder = workFolderIn;
    if (!workFolder.empty() && workFolder.back() != L'/')
        workFolder += L'/';
    if (!vyplat::makeFolderPath(workFolder)) {
        error = L"无法创建工作文件夹 " + workFolder;
        return false;
    }
    File in(std::fopen(vyplat::toFsPath(path).c_str(), "rb"));
    if (!in) {
        error = L"无法打开文件：" + reason();
        return false;
    }
    // The working names first: one plain name per member, none taken twice.
    std::vector<std::wstring> names(members.size());
    std::set<std::wstring> taken;
    const std::vector<int> roles = memberRoles(members);
    for (size_t i = 0; i < members.size(); ++i) {
        const ContainerMember& m = members[i];
        // A member with a role gets the fixed working name, whatever its stored name was.
        std::wstring name = roles[i] >= 0 ? kWorkingNames[roles[i]] : plainName(m.name);
        // The name left empty here marks the member as skipped for the loops below.
        if (m.reserved != 0 || m.length == 0 || name.empty())
            continue;
        // If member 0 has become "Index.idx" and member 3 is also called that, member 3 is written
        // as "3_Index.idx". The prefix is repeated until the name is free.
        while (taken.count(name))
            name = std::to_wstring(i) + L"_" + name;
        taken.insert(name);
        names[i] = name;
    }
    // The members are written into a new private folder inside the work
    // folder and moved into place only when every one is complete. A move
    // replaces whatever has the name (a symbolic link included, never the
    // file it points to); what it replaced goes back if a later move fails,
    // so a refused container leaves the work folder as it was.
    std::wstring staging = vyplat::makeUniqueFolder(workFolder + L".unpack-");
    if (staging.empty()) {
        error = L"无法创建工作文件夹 " + workFolder + L"：" + reason();
        return false;
    }
    staging += L'/';
    // target is the final path, fresh the newly written file in staging, and old the place in
    // staging where a replaced file waits.
    struct Move {
        std::wstring target, fresh, old;
        bool replaced = false;
    };
    std::vector<Move> moves;
    // Undoes finished moves, newest first. The new file has to leave the target name before the
    // old one can return to it, and staging is deleted last because the old files are still in it.
    // While members are still being written moves is empty, so only staging goes.
    auto fail = [&](const std::wstring& why) {
        for (auto m = moves.rbegin(); m != moves.rend(); ++m) {
            if (vyplat::renamePath(m->target, m->fresh) && m->replaced)
                vyplat::renamePath(m->old, m->target);
        }
        vyplat::removeFolderTree(staging);
        unpacked.clear();
        error = why;
        return false;
    };
    std::vector<char> buffer(static_cast<size_t>(kChunk));
    std::vector<Move> pending;
    for (size_t i = 0; i < members.size(); ++i) {
        if (names[i].empty())
            continue;
        const ContainerMember& m = members[i];
        Move move;
        move.target = workFolder + names[i];
        move.fresh = staging + std::to_wstring(i);
        move.old = move.fresh + L".old";
        // The x mode makes fopen fail if the file already exists instead of overwriting it.
        File out(std::fopen(vyplat::toFsPath(move.fresh).c_str(), "wbx"));
        // Each member is found by its own offset, so the data need not follow table order.
        if (!out || std::fseek(in.get(), static_cast<long>(m.offset), SEEK_SET) != 0)
            return fail(L"无法解压成员 " + names[i] + L"：" + reason());
        int64_t left = m.length;
        while (left > 0) {
            size_t want = static_cast<size_t>(std::min(left, kChunk));
            if (std::fread(buffer.data(), 1, want, in.get()) != want ||
                std::fwrite(buffer.data(), 1, want, out.get()) != want)
                return fail(L"工程文件已损坏（成员 " + names[i] + L" 不完整）。");
            left -= static_cast<int64_t>(want);
        }
        // Closing flushes buffered data, so a write error may show up only here. release() gives
        // up the handle first, so that it is not closed a second time.
        if (std::fclose(out.release()) != 0)
            return fail(L"无法解压成员 " + names[i] + L"：" + reason());
        // A folder of the member's name is never replaced.
        if (vyplat::linkKind(move.target) == vyplat::PathKind::Folder)
            return fail(L"无法解压成员 " + names[i] + L"：工作文件夹中有同名的文件夹。");
        pending.push_back(move);
    }
    // Nothing in the work folder has been replaced up to this point. A move is added to moves only
    // after both of its renames succeeded, so fail undoes complete ones, and a half-done one is
    // put back right here.
    for (Move& move : pending) {
        move.replaced = vyplat::linkKind(move.target) != vyplat::PathKind::None;
        if (move.replaced && !vyplat::renamePath(move.target, move.old))
            return fail(L"无法解压成员 " + move.target + L"：" + reason());
        if (!vyplat::renamePath(move.fresh, move.target)) {
            // The reason is kept before the rename below can overwrite errno.
            const std::wstring why = reason();
            if (move.replaced)
                vyplat::renamePath(move.old, move.target);
            return fail(L"无法解压成员 " + move.target + L"：" + why);
        }
        moves.push_back(move);
    }
    // The replaced files go with the staging folder, so there is no way back after this.
    vyplat::removeFolderTree(staging);
    // One entry per member in table order, left empty for skipped members, so positions match
    // those from ReadProjectContainer.
    unpacked.assign(members.size(), std::wstring());
    for (size_t i = 0; i < members.size(); ++i)
        if (!names[i].empty())
            unpacked[i] = workFolder + names[i];
    return true;
}

} // namespace orvista
