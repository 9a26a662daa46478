/*
 * Checks that project containers and mesh set files survive a write and a read unchanged, and that
 * damaged or forged ones are refused with nothing half done. Each test makes its own scratch
 * folder, writes small input files there, runs the writer, reader or unpacker on them, compares
 * bytes and paths, and removes the folder as its last step. Forged containers come from two
 * places: containerNamed patches names into the writer's output, while handContainer builds the
 * whole layout without the writer, so that the two can be held against each other.
 */
#include "orvista/ProjectContainer.h"
#include "orvista/Utilities.h"

#include <vyplat/Folders.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvista;

namespace {
// mkdtemp fills in the X's in place, so the template has to be a writable array, and the path it
// returns points into that array and must be converted before the function ends. The slash at the
// end lets tests append file names directly; they cut it off again for most folder removals.
std::wstring scratch()
{
    char tmpl[] = "/tmp/orv-vypx-XXXXXX";
    const char* made = mkdtemp(tmpl);
    return vyplat::utf8ToWide(made) + L"/";
}
// The byte count comes from the string, so contents with zero bytes are written whole, and an
// empty string makes an empty file.
void writeFile(const std::wstring& p, const std::string& bytes)
{
    FILE* f = std::fopen(vyplat::toFsPath(p).c_str(), "wb");
    // A fatal assertion only leaves this helper, and it needs a function that returns void. The
    // calling test goes on after a failure here.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
std::string readFile(const std::wstring& p)
{
    std::string bytes;
    FILE* f = std::fopen(vyplat::toFsPath(p).c_str(), "rb");
    // A file that can't be opened reads as empty, so a comparison with expected contents fails
    // instead of crashing. An expected empty string could not tell a missing file from an empty
    // one.
    if (!f)
        return bytes;
    char b[4096];
    size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0)
        bytes.append(b, n);
    std::fclose(f);
    return bytes;
}
} // namespace

// Pins the fixed offsets of the header: the magic at 0, the version as a double at 32 and the
// member count at 40, with the records from 48 on and the data after them.
TEST(ProjectContainer, LayoutAndRoundTrip)
{
    const std::wstring dir = scratch();
    writeFile(dir + L"~p.idx", "<root/>");
    writeFile(dir + L"~p.vyb", std::string(5000, 'g'));
    writeFile(dir + L"empty.db", "");
    std::wstring error;
    ASSERT_TRUE(WriteProjectContainer(
        dir + L"p.vypx", {dir + L"~p.idx", dir + L"~p.vyb", dir + L"empty.db"}, error));
    const std::string bytes = readFile(dir + L"p.vypx");
    // 7 is the length of "<root/>" and 5000 that of the second file. The empty third file adds
    // neither a record nor data.
    ASSERT_EQ(bytes.size(), 48 + 2 * kContainerRecordSize + 7 + 5000);
    // 30 bytes are the 15 UTF-16 units of the magic.
    EXPECT_EQ(vyplat::utf16leToWide(bytes.data(), 30), L"QN-FILE-FM-VYPX");
    double version;
    // Copied out bytewise because a char buffer gives no promise of alignment for a double.
    std::memcpy(&version, bytes.data() + 32, 8);
    EXPECT_EQ(version, 1.01);
    EXPECT_EQ(bytes[40], 2); // the empty member is left out

    std::vector<ContainerMember> members;
    ASSERT_TRUE(ReadProjectContainer(dir + L"p.vypx", version, members, error));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].kind, 0);
    EXPECT_EQ(members[1].kind, 1);
    EXPECT_EQ(members[0].name, L"~p.idx");
    // 38 characters are a GUID of 36 with its two braces.
    EXPECT_EQ(members[0].id.size(), 38u);
    // Offsets count from the start of the file, not from the end of the table: the second member
    // begins right after the 7 bytes of the first.
    EXPECT_EQ(members[1].offset, static_cast<int64_t>(48 + 2 * kContainerRecordSize + 7));

    std::vector<std::wstring> unpacked;
    ASSERT_TRUE(UnpackProjectContainer(dir + L"p.vypx", dir + L"work", unpacked, error));
    ASSERT_EQ(unpacked.size(), 2u);
    // The first member gets the fixed working name, not its recorded "~p.idx", and the work folder
    // is made by the call.
    EXPECT_EQ(unpacked[0], dir + L"work/Index.idx");
    EXPECT_EQ(readFile(unpacked[1]), std::string(5000, 'g'));
    vyplat::removeFolderTree(dir.substr(0, dir.size() - 1));
}

// Records name their members with backslashes (a reader takes the folder up
// to the last one) and under the recorded names a save gives them, whatever
// the files the bytes came from; the construction copy unpacks as such by
// either of its names.
// A save gathers the index and the database in side files beside the
// project, the database written into its side file through a temporary file
// of its own ("<project>.tmpX.tmpY"). What a killed save left of both kinds
// goes with the next save; the files of the save under way that are still
// held (a side file, a database temporary being written) stay.
TEST(ProjectContainer, ASaveRemovesWhatKilledSavesLeft)
{
    const std::wstring dir = scratch();
    const std::wstring target = dir + L"p.vypx";
    // Nothing holds these files once writeFile has closed them, which is what sets them apart from
    // the files of the save under way. The second name has the nested form of a database
    // temporary.
    const std::wstring killed[] = {target + L".tmpKil123", target + L".tmpKil123.tmpDbw456",
                                   target + L".tmpKil789"};
    for (const std::wstring& k : killed)
        writeFile(k, "half");
    {
        // Both side files belong to the same target and live until this block ends. The count of
        // files left in the folder is only taken after that, when their destructors have run.
        const vyplat::SideFile index(target), db(target);
        writeFile(index.path(), "<root/>"); // written in place: the side file's lock holds
        {
            // A database save under way in its side file when the save
            // commits: its file is locked and stays.
            vyplat::ReplacingFile writing(db.path());
            ASSERT_NE(writing.file(), nullptr);
            // The text is still uncommitted when the container is written next, so the clean-up of
            // that save meets a database temporary in use.
            std::fputs("records", writing.file());
            std::wstring error;
            ASSERT_TRUE(WriteProjectContainer(target, {index.path()}, error))
                << vyplat::wideToUtf8(error);
            // The commit puts the temporary in place of the side file. Had the save removed the
            // temporary, there would be nothing left to put there.
            EXPECT_TRUE(writing.commit());
        }
        EXPECT_EQ(readFile(db.path()), "records");
        EXPECT_EQ(readFile(index.path()), "<root/>");
    }
    for (const std::wstring& k : killed)
        EXPECT_FALSE(vyplat::pathExists(k)) << vyplat::wideToUtf8(k);
    EXPECT_EQ(vyplat::listFolder(dir).size(), 1u) << "only the project is left";
    vyplat::removeFolderTree(dir);
}

// Gives each source as a pair, the file the bytes come from and the path to record, and checks
// that only the second shows up in the container.
TEST(ProjectContainer, RecordsNameMembersWithBackslashesUnderTheirRecordedNames)
{
    const std::wstring dir = scratch();
    writeFile(dir + L"a.tmp1", "<root/>");
    writeFile(dir + L"a.tmp2", "geometry");
    writeFile(dir + L"a.tmp3", "construction");
    std::wstring error;
    // The recorded name holds characters outside ASCII, so the names also have to survive the trip
    // through UTF-16.
    const std::wstring recorded = dir + L"~\u5de5\u7a0b";
    ASSERT_TRUE(WriteProjectContainer(dir + L"p.vypx",
                                      {{dir + L"a.tmp1", recorded + L".idx"},
                                       {dir + L"a.tmp2", recorded + L".vyb"},
                                       {dir + L"no-monitoring.db", recorded + L".mon"},
                                       {dir + L"a.tmp3", recorded + L".con"}},
                                      error))
        << vyplat::wideToUtf8(error);
    double version = 0;
    std::vector<ContainerMember> members;
    ASSERT_TRUE(ReadProjectContainer(dir + L"p.vypx", version, members, error));
    // "no-monitoring.db" was never created. A missing source is left out like an empty one and
    // does not fail the write, so four sources give three records.
    ASSERT_EQ(members.size(), 3u);
    // The expected folder is the scratch path with its separators turned round, for example
    // "/tmp/d/" becoming "\tmp\d\".
    std::wstring folder = dir;
    std::replace(folder.begin(), folder.end(), L'/', L'\\');
    const wchar_t* const names[] = {L"~\u5de5\u7a0b.idx", L"~\u5de5\u7a0b.vyb",
                                    L"~\u5de5\u7a0b.con"};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(members[i].name, names[i]);
        EXPECT_EQ(members[i].sourcePath, folder + names[i]);
        EXPECT_EQ(members[i].sourcePath.find(L'/'), std::wstring::npos);
    }
    std::vector<std::wstring> unpacked;
    ASSERT_TRUE(UnpackProjectContainer(dir + L"p.vypx", dir + L"work", unpacked, error));
    ASSERT_EQ(unpacked.size(), 3u);
    // The construction data is the third member here, yet it does not get the monitoring data's
    // name: the recorded ".con" decides, not the place in the table.
    EXPECT_EQ(unpacked[2], dir + L"work/Construction.db");
    EXPECT_EQ(readFile(unpacked[2]), "construction");

    // A working copy recorded under its own name.
    writeFile(dir + L"Construction.db", "old construction");
    ASSERT_TRUE(WriteProjectContainer(
        dir + L"old.vypx", {dir + L"a.tmp1", dir + L"a.tmp2", dir + L"Construction.db"}, error));
    ASSERT_TRUE(UnpackProjectContainer(dir + L"old.vypx", dir + L"work2", unpacked, error));
    // The list still held three paths from the first unpacking. A count of three again shows that
    // the call replaces the list and does not append to it.
    ASSERT_EQ(unpacked.size(), 3u);
    EXPECT_EQ(readFile(dir + L"work2/Construction.db"), "old construction");
    vyplat::removeFolderTree(dir.substr(0, dir.size() - 1));
}

// The name in a record is untrusted input. Five members are needed because the first four go to
// fixed working names, and only from the fifth on does the recorded name reach the file system.
TEST(ProjectContainer, MembersCannotEscapeTheWorkFolder)
{
    const std::wstring dir = scratch();
    std::vector<std::wstring> files;
    for (int i = 0; i < 5; ++i) {
        files.push_back(dir + L"m" + std::to_wstring(i));
        writeFile(files.back(), "member" + std::to_string(i));
    }
    std::wstring error;
    ASSERT_TRUE(WriteProjectContainer(dir + L"evil.vypx", files, error));
    // Rename the fifth member to climb out of the work folder.
    std::string bytes = readFile(dir + L"evil.vypx");
    std::string evil = vyplat::wideToUtf16le(L"../../escaped.txt");
    // The fifth record starts after the 48 header bytes and four records, and its name field lies
    // 104 bytes in. With records of 1144 bytes that is 48 + 4576 + 104 = 4728.
    const size_t nameAt = 48 + 4 * kContainerRecordSize + 104;
    // The name field is 520 bytes, or 260 UTF-16 units. Clearing it first leaves zeros behind the
    // new name to end it.
    std::memset(&bytes[nameAt], 0, 520);
    std::memcpy(&bytes[nameAt], evil.data(), evil.size());
    writeFile(dir + L"evil.vypx", bytes);
    std::vector<std::wstring> unpacked;
    ASSERT_TRUE(UnpackProjectContainer(dir + L"evil.vypx", dir + L"w/x", unpacked, error));
    ASSERT_EQ(unpacked.size(), 5u);
    // Only the part after the last separator is kept, so the member is unpacked under a harmless
    // name and the container is not refused.
    EXPECT_EQ(unpacked[4], dir + L"w/x/escaped.txt");
    struct stat st;
    // From "w/x" the two steps up would have led to the scratch folder itself, so that is where an
    // escaped file would lie.
    EXPECT_NE(::stat(vyplat::toFsPath(dir + L"escaped.txt").c_str(), &st), 0);
    vyplat::removeFolderTree(dir.substr(0, dir.size() - 1));
}

TEST(ProjectContainer, DamagedContainersAreRefusedWithAReason)
{
    const std::wstring dir = scratch();
    writeFile(dir + L"a", "index");
    writeFile(dir + L"b", std::string(100, 'b'));
    std::wstring error;
    ASSERT_TRUE(WriteProjectContainer(dir + L"ok.vypx", {dir + L"a", dir + L"b"}, error));
    const std::string good = readFile(dir + L"ok.vypx");
    struct Damage {
        const char* what;
        std::string bytes;
    };
    std::string truncated = good.substr(0, good.size() - 10);
    std::string hugeCount = good;
    // Byte 47 is the top byte of the little-endian count, which becomes 0x7f00000000000002. It
    // stays positive when read as signed, and multiplying it by the record size would overflow 64
    // bits.
    hugeCount[47] = 0x7f;
    std::string badMagic = good;
    badMagic[0] = 'X';
    std::string badLength = good;
    // Hits byte 6 of the second record's length field, adding 0x40 << 48, or 2^54, to the true
    // length of 100.
    badLength[48 + kContainerRecordSize + 88 + 6] = 0x40;
    // The truncated case loses 10 of the 100 bytes of the second member while the first is
    // complete, so even a member that could be read in full must not stay. The tiny case ends
    // inside the 30 bytes of the magic.
    const Damage cases[] = {{"truncated member", truncated},
                            {"record count beyond the file", hugeCount},
                            {"magic", badMagic},
                            {"member length", badLength},
                            {"tiny", good.substr(0, 20)}};
    for (const auto& d : cases) {
        writeFile(dir + L"bad.vypx", d.bytes);
        std::vector<std::wstring> unpacked;
        // Cleared so that a message found afterwards must come from this call.
        error.clear();
        EXPECT_FALSE(UnpackProjectContainer(dir + L"bad.vypx", dir + L"w", unpacked, error))
            << d.what;
        EXPECT_FALSE(error.empty()) << d.what;
        std::vector<std::wstring> left;
        // All cases share the folder "w", so a file left by one would also fail the cases after
        // it.
        vyplat::collectFiles(left, dir + L"w");
        EXPECT_TRUE(left.empty()) << d.what << ": a half-unpacked member stayed";
    }
    vyplat::removeFolderTree(dir.substr(0, dir.size() - 1));
}

namespace {

// A container whose members carry the given names (the writer names them
// after their files, so the names are set in the bytes afterwards).
std::string containerNamed(const std::wstring& dir, const std::vector<std::wstring>& names)
{
    std::vector<std::wstring> files;
    for (size_t i = 0; i < names.size(); ++i) {
        // The files get plain numbered names, and each one's contents carry its index, so that a
        // test can tell from the bytes which member landed where.
        files.push_back(dir + L"m" + std::to_wstring(i));
        writeFile(files.back(), "member " + std::to_string(i));
    }
    std::wstring error;
    // An EXPECT, since the fatal ASSERT forms can't be used in a function that returns a value.
    EXPECT_TRUE(WriteProjectContainer(dir + L"named.vypx", files, error));
    std::string bytes = readFile(dir + L"named.vypx");
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string name = vyplat::wideToUtf16le(names[i]);
        // Only the name at 104 is replaced; the source path from 624 on still names the numbered
        // file. A name must fit into 260 UTF-16 units, or the copy would run into that path.
        const size_t at = 48 + i * kContainerRecordSize + 104;
        std::memset(&bytes[at], 0, 520);
        std::memcpy(&bytes[at], name.data(), name.size());
    }
    return bytes;
}

} // namespace

// A link already waiting in the work folder must be replaced by a regular file. Opening it for
// writing would follow it and overwrite the file it points to.
TEST(ProjectContainer, UnpackingReplacesLinksInsteadOfWritingThroughThem)
{
    const std::wstring dir = scratch();
    const std::string outside = vyplat::toFsPath(dir) + "victim";
    writeFile(dir + L"victim", "victim");
    ASSERT_TRUE(vyplat::makeFolderPath(dir + L"w"));
    // The work folder holds links named like the working files and a member.
    ASSERT_EQ(::symlink(outside.c_str(), vyplat::toFsPath(dir + L"w/Geometry.vyb").c_str()), 0);
    // This target is relative to the link's own folder, so "../victim" from "w" is the same file
    // that the absolute link above names. The two links cover a fixed working name and a recorded
    // one.
    ASSERT_EQ(::symlink("../victim", vyplat::toFsPath(dir + L"w/notes.txt").c_str()), 0);
    writeFile(dir + L"p.vypx", containerNamed(dir, {L"i", L"g", L"m", L"c", L"notes.txt"}));
    std::vector<std::wstring> unpacked;
    std::wstring error;
    ASSERT_TRUE(UnpackProjectContainer(dir + L"p.vypx", dir + L"w", unpacked, error)) << error;
    EXPECT_EQ(readFile(dir + L"victim"), "victim");
    struct stat st;
    // lstat looks at the link itself. stat would follow it and report a regular file even if the
    // link were still there.
    ASSERT_EQ(::lstat(vyplat::toFsPath(dir + L"w/Geometry.vyb").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(readFile(dir + L"w/Geometry.vyb"), "member 1");
    EXPECT_EQ(readFile(dir + L"w/notes.txt"), "member 4");
    vyplat::removeFolderTree(dir.substr(0, dir.size() - 1));
}

// Covers three kinds of clash: a repeated name, a name that equals another only once its folder is
// cut off ("..\x"), and a name that equals the substitute for a clash. The member at index 6 would
// turn into "6_x", which index 4 already has.
TEST(ProjectContainer, EveryMemberGetsANameOfItsOwn)
{
    // The fifth member's name is what the seventh's would become on a clash.
    const std::wstring dir = scratch();
    writeFile(dir + L"p.vypx",
              containerNamed(dir, {L"i", L"g", L"m", L"c", L"6_x", L"x", L"x", L"..\\x"}));
    std::vector<std::wstring> unpacked;
    std::wstring error;
    ASSERT_TRUE(UnpackProjectContainer(dir + L"p.vypx", dir + L"w", unpacked, error)) << error;
    ASSERT_EQ(unpacked.size(), 8u);
    for (size_t i = 0; i < unpacked.size(); ++i) {
        // Checked after everything is unpacked, so a member written over an earlier one shows up
        // as the wrong number in the earlier file.
        EXPECT_EQ(readFile(unpacked[i]), "member " + std::to_string(i)) << i;
        for (size_t k = 0; k < i; ++k)
            EXPECT_NE(unpacked[i], unpacked[k]) << i << " " << k;
    }
    vyplat::removeFolderTree(dir.substr(0, dir.size() - 1));
}

// Refusal has to come before the first replacement. The work folder is filled with an old file, a
// link and a subfolder, and all must be found again after each failed call.
TEST(ProjectContainer, ARefusedContainerLeavesTheWorkFolderAsItWas)
{
    const std::wstring dir = scratch();
    ASSERT_TRUE(vyplat::makeFolderPath(dir + L"w/sub"));
    writeFile(dir + L"w/Index.idx", "old index");
    // No "victim" is made in this test, so the link points nowhere. It is there to be kept, not
    // followed.
    ASSERT_EQ(::symlink("../victim", vyplat::toFsPath(dir + L"w/Geometry.vyb").c_str()), 0);
    struct Refused {
        const char* what;
        std::string bytes;
    };
    // A member that would replace a folder; a version no double compares
    // with (a huge one, not a number).
    std::string huge = containerNamed(dir, {L"i", L"g"});
    std::string nan = huge;
    // A NaN compares false with every number, so a check that only asks whether the version is too
    // low or too high would let it pass.
    const double hugeVersion = -1e300, nanVersion = NAN;
    std::memcpy(&huge[32], &hugeVersion, 8);
    std::memcpy(&nan[32], &nanVersion, 8);
    // In the first case the clash with the folder "sub" belongs to the fifth member, after four
    // that could be unpacked without trouble. These must not have replaced anything either.
    const Refused cases[] = {
        {"a member named like a folder", containerNamed(dir, {L"i", L"g", L"m", L"c", L"sub"})},
        {"a huge version", huge},
        {"a version that is not a number", nan}};
    for (const Refused& c : cases) {
        writeFile(dir + L"p.vypx", c.bytes);
        std::vector<std::wstring> unpacked;
        std::wstring error;
        EXPECT_FALSE(UnpackProjectContainer(dir + L"p.vypx", dir + L"w", unpacked, error))
            << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(readFile(dir + L"w/Index.idx"), "old index") << c.what;
        char target[64] = {};
        // readlink gives the length of the link's text, and -1 if the path is missing or has
        // become a regular file.
        EXPECT_GT(::readlink(vyplat::toFsPath(dir + L"w/Geometry.vyb").c_str(), target, 63), 0)
            << c.what << ": the link is gone";
        std::vector<std::wstring> files;
        vyplat::collectFiles(files, dir + L"w");
        // The two are the old index and the link; a higher count would mean that temporary files
        // or new members were left.
        EXPECT_EQ(files.size(), 2u) << c.what;
    }
    vyplat::removeFolderTree(dir.substr(0, dir.size() - 1));
}

namespace {

// A container laid out by hand from the description of the format: the
// magic, the version, the count, the 1144-byte records and the members'
// bytes back to back.
struct HandMember {
    // An empty id makes handContainer supply one, so tests set it only when the exact bytes
    // matter.
    std::wstring id, name, source;
    std::string data;
    // Kind 1 is what the writer gives to members after the first, which gets 0.
    int32_t reserved = 0, kind = 1;
    int64_t offset = -1, length = -1; // -1: where and how long the data is
};

// Writes the lowest byte first whatever the byte order of the machine: 0x0478 in two bytes becomes
// 78 04. The string must already reach to at + bytes, as it is not grown here.
void putLe(std::string& s, size_t at, uint64_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        s[at + i] = char(v >> (8 * i));
}

// Takes one 16-bit unit per character, which is right for characters up to U+FFFF. No terminator
// is written; the zeros already in the buffer serve as one, and the caller sees to it that the
// text fits its field.
void putUtf16(std::string& s, size_t at, const std::wstring& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        putLe(s, at + 2 * i, uint32_t(text[i]), 2);
}

// The count is separate from the number of records so that a test can let the header lie about the
// table. The default, all bits set, stands for the true number.
std::string handContainer(const std::vector<HandMember>& members, double version = 1.01,
                          uint64_t count = ~uint64_t(0))
{
    // Starting from zeros settles all the gaps: the two bytes after the magic, the four after the
    // id and the unused ends of the names and paths. The byte comparison with the writer depends
    // on them.
    std::string out(48 + members.size() * 1144, '\0');
    putUtf16(out, 0, L"QN-FILE-FM-VYPX");
    uint64_t bits;
    std::memcpy(&bits, &version, 8);
    putLe(out, 32, bits, 8);
    putLe(out, 40, count == ~uint64_t(0) ? members.size() : count, 8);
    uint64_t at = out.size();
    for (size_t k = 0; k < members.size(); ++k) {
        const HandMember& m = members[k];
        const size_t r = 48 + k * 1144;
        // With a single-digit k the made-up id has the 38 characters of a braced GUID, or 76
        // bytes, which leaves the offset field at 80 untouched.
        putUtf16(out, r,
                 m.id.empty() ? L"{0F0F0F0F-0000-0000-0000-00000000000" + std::to_wstring(k) + L"}"
                              : m.id);
        putLe(out, r + 80, m.offset < 0 ? at : uint64_t(m.offset), 8);
        putLe(out, r + 88, m.length < 0 ? m.data.size() : uint64_t(m.length), 8);
        putLe(out, r + 96, uint32_t(m.reserved), 4);
        putLe(out, r + 100, uint32_t(m.kind), 4);
        putUtf16(out, r + 104, m.name);
        putUtf16(out, r + 624, m.source);
        // Moves on by the real size of the data, not by a forged length or offset, so one
        // falsified record leaves the others correct. With four members the data starts at 48 + 4
        // * 1144 = 4624, and after a 7-byte index the second is at 4631.
        at += m.data.size();
    }
    for (const HandMember& m : members)
        out += m.data;
    return out;
}

} // namespace

// Ties the writer to a description of the format that shares no code with it. A change in both
// writer and reader would pass a round trip but fail here.
TEST(ProjectContainer, WriterLaysOutFourMembersAsBuiltByHand)
{
    const std::wstring dir = scratch();
    const char* const data[] = {"<root/>", "geometry bytes", "monitoring", "construction data"};
    const wchar_t* const suffix[] = {L".idx", L".vyb", L".mon", L".con"};
    std::vector<ContainerSource> sources;
    std::vector<HandMember> hand;
    for (int k = 0; k < 4; ++k) {
        const std::wstring file = dir + L"f" + std::to_wstring(k);
        writeFile(file, data[k]);
        // "/proj" need not exist, since this path is only recorded. The name is its last part, and
        // the source path is the whole of it with backslashes.
        sources.push_back({file, L"/proj/~p" + std::wstring(suffix[k])});
        HandMember m;
        m.name = L"~p" + std::wstring(suffix[k]);
        m.source = L"\\proj\\" + m.name;
        m.data = data[k];
        m.kind = k == 0 ? 0 : 1;
        hand.push_back(m);
    }
    std::wstring error;
    ASSERT_TRUE(WriteProjectContainer(dir + L"p.vypx", sources, error));
    std::string written = readFile(dir + L"p.vypx");
    // The ids are new GUIDs in braces: take them over, then every byte agrees.
    for (size_t k = 0; k < 4; ++k) {
        const size_t r = 48 + k * 1144;
        hand[k].id = vyplat::utf16leToWide(&written[r], 76);
        EXPECT_EQ(hand[k].id.front(), L'{');
        EXPECT_EQ(hand[k].id.back(), L'}');
        // The unit right after the 38 characters of the id must be zero, so that it ends inside
        // its field.
        EXPECT_EQ(written[r + 76], 0);
        EXPECT_EQ(written[r + 77], 0);
    }
    EXPECT_EQ(written, handContainer(hand));

    std::vector<std::wstring> unpacked;
    ASSERT_TRUE(UnpackProjectContainer(dir + L"p.vypx", dir + L"w", unpacked, error));
    const wchar_t* const working[] = {L"Index.idx", L"Geometry.vyb", L"Monitor.db",
                                      L"Construction.db"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(unpacked[k], dir + L"w/" + working[k]);
        EXPECT_EQ(readFile(unpacked[k]), data[k]);
    }
    vyplat::removeFolderTree(dir.substr(0, dir.size() - 1));
}

TEST(ProjectContainer, OnlyVersionOneOhOneIsRead)
{
    const std::wstring dir = scratch();
    HandMember index;
    index.name = L"~p.idx";
    index.data = "<root/>";
    index.kind = 0;
    // The values close in on both edges of the accepted range: the lower lies between 1.004 and
    // 1.006, the upper between 1.0105 and 1.0111. It is not a matter of rounding to two places, as
    // 1.0111 would round to 1.01 and is still refused.
    const struct {
        double version;
        bool read;
    } cases[] = {{1.00, false},  {1.004, false},  {1.006, true}, {1.01, true},
                 {1.0105, true}, {1.0111, false}, {1.02, false}};
    for (const auto& c : cases) {
        writeFile(dir + L"v.vypx", handContainer({index}, c.version));
        double version = 0;
        std::vector<ContainerMember> members;
        std::wstring error;
        EXPECT_EQ(ReadProjectContainer(dir + L"v.vypx", version, members, error), c.read)
            << c.version;
        // A refused version must leave the list empty too, so that a caller can't go on with
        // records from a file it may not read.
        EXPECT_EQ(members.size(), c.read ? 1u : 0u) << c.version;
        EXPECT_EQ(error.empty(), c.read) << c.version;
    }
    vyplat::removeFolderTree(dir.substr(0, dir.size() - 1));
}

// Containers built to do harm are refused, or read without writing
// anything outside the work folder; the work folder's files stay when one
// is refused.
TEST(ProjectContainer, HostileTablesAreRefusedOrReadSafely)
{
    const std::wstring dir = scratch();
    // The kind stays at its default of 1, even for the index. The cases below still expect it as
    // Index.idx, so kind 0 is not needed for that.
    auto member = [](const wchar_t* name, const wchar_t* source, std::string data) {
        HandMember m;
        m.name = name;
        m.source = source;
        m.data = std::move(data);
        return m;
    };
    const HandMember index = member(L"~p.idx", L"C:\\x\\Index.idx", "<root/>");
    const HandMember geometry = member(L"~p.vyb", L"..\\..\\evil", "geometry");
    const HandMember construction = member(L"~p.con", L"..\\..\\evil.con", "construction");
    HandMember pastEnd = geometry;
    // 1 << 20 is 1048576, while the whole file has 48 + 2 * 1144 + 7 + 8 = 2351 bytes.
    pastEnd.offset = 1 << 20;
    HandMember tooLong = geometry;
    // The geometry starts at 2343, inside the file, but 1000 bytes from there would end at 3343,
    // past its 2351.
    tooLong.length = 1000;
    HandMember reserved = member(L"~p.mon", L"..\\..\\evil.mon", "monitoring");
    reserved.reserved = 1;
    HandMember empty = member(L"notes.txt", L"/etc/notes.txt", "");
    empty.length = 0;
    // A count of 3 needs a table that ends at 48 + 3 * 1144 = 3480, beyond the 2351 bytes of the
    // file with two members. A count of 2^40 must be turned down before memory is set aside for
    // that many records.
    const struct {
        const char* what;
        std::string bytes;
        bool read;
        std::vector<std::wstring> files; // the work folder afterwards, sorted
    } cases[] = {
        {"a count of 2^40", handContainer({index, geometry}, 1.01, uint64_t(1) << 40), false, {}},
        {"a count one past the table", handContainer({index, geometry}, 1.01, 3), false, {}},
        {"an offset past the end", handContainer({index, pastEnd}), false, {}},
        {"a length past the end", handContainer({index, tooLong}), false, {}},
        {"absolute and climbing source paths",
         handContainer({index, geometry}),
         true,
         {L"Geometry.vyb", L"Index.idx"}},
        {"reserved 1 and length 0 are skipped",
         handContainer({index, geometry, reserved, empty}),
         true,
         {L"Geometry.vyb", L"Index.idx"}},
        {"construction data without monitoring data",
         handContainer({index, geometry, construction}),
         true,
         {L"Construction.db", L"Geometry.vyb", L"Index.idx"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vyplat::removeFolderTree(dir + L"a");
        // The work folder lies two levels down so that a source path of "..\..\evil" would end up
        // in "a", where the search below still finds it.
        ASSERT_TRUE(vyplat::makeFolderPath(dir + L"a/b/w"));
        writeFile(dir + L"a/b/w/Index.idx", "old index");
        writeFile(dir + L"a/b/p.vypx", c.bytes);
        std::vector<std::wstring> unpacked;
        std::wstring error;
        EXPECT_EQ(UnpackProjectContainer(dir + L"a/b/p.vypx", dir + L"a/b/w", unpacked, error),
                  c.read);
        EXPECT_EQ(error.empty(), c.read);
        std::vector<std::wstring> files;
        vyplat::collectFiles(files, dir + L"a");
        std::vector<std::wstring> inWork;
        for (const std::wstring& f : files) {
            if (f == dir + L"a/b/p.vypx")
                continue;
            // 6 is the length of "a/b/w/". Apart from the container itself, whatever lies under
            // "a" has to begin with that path.
            ASSERT_EQ(f.compare(0, dir.size() + 6, dir + L"a/b/w/"), 0)
                << vyplat::wideToUtf8(f) << " lies outside the work folder";
            inWork.push_back(f.substr(dir.size() + 6));
        }
        // Sorted because the order in which a folder is listed is not fixed, and the expected
        // lists are in sorted order.
        std::sort(inWork.begin(), inWork.end());
        if (c.read) {
            EXPECT_EQ(inWork, c.files);
            EXPECT_EQ(readFile(dir + L"a/b/w/Index.idx"), "<root/>");
        } else {
            // The old index alone must remain: no new member, no temporary file, and its contents
            // unchanged.
            EXPECT_EQ(inWork, std::vector<std::wstring>{L"Index.idx"});
            EXPECT_EQ(readFile(dir + L"a/b/w/Index.idx"), "old index");
        }
    }
    vyplat::removeFolderTree(dir.substr(0, dir.size() - 1));
}

#include "orvista/MeshSetFile.h"

TEST(MeshSetFile, RoundTripKeepsLargeCoordinatesAndRefusesDamage)
{
    const std::wstring dir = scratch();
    std::vector<MeshEntity> store;
    MeshEntity e;
    e.guid = L"G";
    e.name = L"地层";
    e.layer = L"其他模型";
    e.colour = 0x123456;
    // Nine numbers are three vertices of x, y and z, and the triangle refers to them by the
    // indices 0 to 2.
    e.vertices = {500000.125, 3000000.5, 10, 500001, 3000000.5, 10, 500000, 3000001.75, 10};
    e.triangles = {0, 1, 2};
    store.push_back(e);
    std::wstring error;
    ASSERT_TRUE(WriteMeshSet(dir + L"m.bin", store, error));
    std::vector<MeshEntity> back;
    ASSERT_TRUE(ReadMeshSet(dir + L"m.bin", back, error));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].vertices, e.vertices); // exact, in double
    EXPECT_EQ(back[0].name, L"地层");
    EXPECT_EQ(back[0].colour, 0x123456u);

    const std::string good = readFile(dir + L"m.bin");
    // The cuts fall near the start, a little further on and 3 bytes before the end, so even a file
    // that lacks only its last bytes is refused, and no entity is handed back.
    for (size_t cut : {size_t(4), size_t(20), good.size() - 3}) {
        writeFile(dir + L"bad.bin", good.substr(0, cut));
        std::vector<MeshEntity> none;
        EXPECT_FALSE(ReadMeshSet(dir + L"bad.bin", none, error)) << cut;
        EXPECT_EQ(none.size(), 0u);
    }
    std::string badIndex = good;
    // Counted from the end: 8 closing bytes, then the 12 bytes of the three 4-byte indices. Adding
    // 4 picks the low byte of the second index, which goes from 1 to 9 where 2 is the highest
    // allowed.
    badIndex[good.size() - 8 - 12 + 4] = 9; // a triangle index past the vertices
    writeFile(dir + L"bad.bin", badIndex);
    std::vector<MeshEntity> none;
    EXPECT_FALSE(ReadMeshSet(dir + L"bad.bin", none, error));
    // A coordinate that is not a number is damage too.
    std::string notANumber = good;
    // Goes back over the 8 closing bytes, the 12 of the indices and 8 more in front of them, then
    // the 8 of the last coordinate itself.
    const size_t lastVertex = good.size() - 8 - 12 - 8 - 8;
    // These bytes are 0x7FF8000000000000 in little-endian order, a quiet NaN. The length is given
    // because the literal begins with zeros.
    std::memcpy(&notANumber[lastVertex], "\0\0\0\0\0\0\xF8\x7F", 8);
    writeFile(dir + L"bad.bin", notANumber);
    EXPECT_FALSE(ReadMeshSet(dir + L"bad.bin", none, error));
    // The same list was passed to both refused reads, so neither of them may have added an entity.
    EXPECT_EQ(none.size(), 0u);
    vyplat::removeFolderTree(dir.substr(0, dir.size() - 1));
}
