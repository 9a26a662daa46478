/*
 * Runs the path, folder tree, rename and lock functions on real files and links, then checks a few
 * facts about the process and its identifiers. Each file test works in a scratch folder of its own
 * under the temporary folder and removes it as its last step, so the tests share no files. An
 * ASSERT that fails ends its test early and leaves that folder behind. The small helpers at the
 * top go around the functions under test and use plain C and POSIX calls for file contents and
 * links.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace {

std::wstring scratchFolder(const char* name)
{
    // The name in the prefix tells which test a leftover folder came from, while the unique ending
    // keeps two runs at the same time apart.
    const std::wstring folder = vyplat::makeUniqueFolder(vyplat::tempFolder() + L"folders-" +
                                                         vyplat::utf8ToWide(name) + L"-");
    // EXPECT and not ASSERT, because ASSERT can only leave a function that returns void.
    EXPECT_FALSE(folder.empty());
    return folder;
}

void writeFile(const std::wstring& path, const std::string& bytes)
{
    FILE* f = std::fopen(vyplat::toFsPath(path).c_str(), "wb");
    // A failed ASSERT ends only this helper: the calling test goes on, with the failure recorded.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A file that cannot be opened reads as empty text, so comparing the result with text that is not
// empty also shows that the file exists.
std::string readFile(const std::wstring& path)
{
    std::string bytes;
    if (FILE* f = std::fopen(vyplat::toFsPath(path).c_str(), "rb")) {
        char buf[256];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

void makeLink(const std::wstring& target, const std::wstring& link)
{
    // symlink stores the target as text without looking for it, so a link to a missing name can be
    // made.
    ASSERT_EQ(::symlink(vyplat::toFsPath(target).c_str(), vyplat::toFsPath(link).c_str()), 0);
}

} // namespace

TEST(VyPlatformFolders, KindsSizesAndOwnersOfPathsAndLinks)
{
    const std::wstring top = scratchFolder("kinds");
    writeFile(top + L"/地层.txt", "12345");
    ASSERT_TRUE(vyplat::makeFolderPath(top + L"/sub"));
    makeLink(top + L"/地层.txt", top + L"/file-link");
    makeLink(top + L"/sub", top + L"/folder-link");
    makeLink(top + L"/nowhere", top + L"/dangling");

    // `kind` is the answer for the path itself, `followed` the answer after links are followed.
    // `size` also follows links and is -1 where they do not end at a regular file: /file-link is
    // Other itself, File when followed, and has the 5 bytes of its target.
    struct Case {
        const wchar_t* name;
        vyplat::PathKind kind;
        vyplat::PathKind followed;
        int64_t size;
    };
    using K = vyplat::PathKind;
    const Case cases[] = {
        {L"/地层.txt", K::File, K::File, 5},   {L"/sub", K::Folder, K::Folder, -1},
        {L"/file-link", K::Other, K::File, 5}, {L"/folder-link", K::Other, K::Folder, -1},
        {L"/dangling", K::Other, K::None, -1}, {L"/missing", K::None, K::None, -1},
    };
    for (const Case& c : cases) {
        const std::wstring path = top + c.name;
        SCOPED_TRACE(vyplat::wideToUtf8(path));
        EXPECT_EQ(vyplat::linkKind(path), c.kind);
        EXPECT_EQ(vyplat::pathKind(path), c.followed);
        EXPECT_EQ(vyplat::regularFileSize(path), c.size);
        // Ownership is asked of the link itself, so the dangling link counts as owned although it
        // leads nowhere; only the missing path does not.
        EXPECT_EQ(vyplat::ownedByCurrentUser(path), c.kind != K::None);
    }
    EXPECT_EQ(vyplat::linkKind(L""), K::None);
    // The root folder is expected to belong to user 0, so the answer depends on who runs the test.
    EXPECT_EQ(vyplat::ownedByCurrentUser(L"/"), ::getuid() == 0);

    // Resolving follows links and folds "." and "..".
    EXPECT_EQ(vyplat::resolvedPath(top + L"/sub/../file-link"),
              vyplat::resolvedPath(top) + L"/地层.txt");
    // The expected side resolves `top` too, since the temporary folder may itself be reached
    // through a link.
    EXPECT_EQ(vyplat::resolvedPath(top + L"/folder-link/."), vyplat::resolvedPath(top) + L"/sub");
    EXPECT_EQ(vyplat::resolvedPath(top + L"/dangling"), L"");
    EXPECT_EQ(vyplat::resolvedPath(L""), L"");
    EXPECT_TRUE(vyplat::removeFolderTree(top));
}

TEST(VyPlatformFolders, TreesAreMadeListedAndRemovedWithoutFollowingLinksOut)
{
    // The tree below `top` ends up with five folders, three files and two links, and the counts
    // expected further down follow from that.
    const std::wstring top = scratchFolder("trees");
    const std::wstring outside = scratchFolder("outside");
    writeFile(outside + L"/keep.txt", "keep");

    // Every missing parent is made; a trailing '/' and an existing folder are fine.
    for (const wchar_t* folder : {L"/地层/a/b/", L"/地层/c", L"/空", L"/地层/a"})
        ASSERT_TRUE(vyplat::makeFolderPath(top + folder)) << vyplat::wideToUtf8(folder);
    for (const wchar_t* file : {L"/f.txt", L"/地层/g.txt", L"/地层/a/b/h.stl"})
        writeFile(top + file, "x");
    // A file in the way is no folder.
    EXPECT_FALSE(vyplat::makeFolderPath(top + L"/f.txt"));
    // A file cannot serve as a parent either.
    EXPECT_FALSE(vyplat::makeFolderPath(top + L"/f.txt/below"));
    EXPECT_FALSE(vyplat::makeFolderPath(L""));
    // A link back to the top and a link out of the tree are walked as files.
    makeLink(top, top + L"/地层/c/loop");
    makeLink(outside, top + L"/地层/out");

    const auto entries = vyplat::listFolder(top + L"/地层");
    // A set, so that the order of the listing does not matter. Each entry is a full path with a
    // flag that is true for a folder, and only direct children appear: a/b and g.txt's neighbours
    // deeper down do not.
    std::set<std::pair<std::wstring, bool>> listed(entries.begin(), entries.end());
    EXPECT_EQ(listed, (std::set<std::pair<std::wstring, bool>>{{top + L"/地层/a", true},
                                                               {top + L"/地层/c", true},
                                                               {top + L"/地层/g.txt", false},
                                                               {top + L"/地层/out", false}}));
    EXPECT_TRUE(vyplat::listFolder(top + L"/missing").empty());

    // The entry already there shows that collectFolders appends, and that it returns the new size
    // of the vector and not the number found: 1 + 5 = 6.
    std::vector<std::wstring> folders{L"earlier"};
    EXPECT_EQ(vyplat::collectFolders(folders, top), 6u);
    ASSERT_EQ(folders.size(), 6u);
    EXPECT_EQ(folders[0], L"earlier");
    const std::vector<std::wstring> found(folders.begin() + 1, folders.end());
    EXPECT_EQ(std::set<std::wstring>(found.begin(), found.end()),
              (std::set<std::wstring>{top + L"/地层", top + L"/地层/a", top + L"/地层/a/b",
                                      top + L"/地层/c", top + L"/空"}));
    // No folder is listed before the folder that holds it.
    for (size_t i = 0; i < found.size(); ++i)
        for (size_t j = i + 1; j < found.size(); ++j)
            EXPECT_NE(found[i].rfind(found[j] + L"/", 0), 0u) << "child listed before its parent";
    // A missing folder adds nothing, so the total stays at 6.
    EXPECT_EQ(vyplat::collectFolders(folders, top + L"/missing"), 6u);

    std::vector<std::wstring> files;
    // Three files and the two links make 5. Following `loop` would lead back to the top again and
    // again.
    EXPECT_EQ(vyplat::collectFiles(files, top), 5u);
    EXPECT_EQ(
        std::set<std::wstring>(files.begin(), files.end()),
        (std::set<std::wstring>{top + L"/f.txt", top + L"/地层/g.txt", top + L"/地层/a/b/h.stl",
                                top + L"/地层/c/loop", top + L"/地层/out"}));

    EXPECT_TRUE(vyplat::removeFolderTree(top));
    EXPECT_EQ(vyplat::linkKind(top), vyplat::PathKind::None);
    // Removing the tree has to delete the link `out` and not what it leads to.
    EXPECT_EQ(readFile(outside + L"/keep.txt"), "keep");
    EXPECT_FALSE(vyplat::removeFolderTree(top));
    EXPECT_TRUE(vyplat::removeFolderTree(outside));
}

TEST(VyPlatformFolders, RenamesRemovalsAndUniqueFolders)
{
    const std::wstring top = scratchFolder("renames");
    writeFile(top + L"/a", "new");
    writeFile(top + L"/b", "old");
    // The name b is taken already: renaming replaces the old file.
    EXPECT_TRUE(vyplat::renamePath(top + L"/a", top + L"/b"));
    EXPECT_EQ(readFile(top + L"/b"), "new");
    EXPECT_EQ(vyplat::linkKind(top + L"/a"), vyplat::PathKind::None);
    EXPECT_FALSE(vyplat::renamePath(top + L"/a", top + L"/c"));
    // A link is replaced itself, never the file it points to.
    writeFile(top + L"/target", "target");
    makeLink(top + L"/target", top + L"/link");
    EXPECT_TRUE(vyplat::renamePath(top + L"/b", top + L"/link"));
    EXPECT_EQ(vyplat::linkKind(top + L"/link"), vyplat::PathKind::File);
    EXPECT_EQ(readFile(top + L"/target"), "target");

    EXPECT_TRUE(vyplat::removeFile(top + L"/link"));
    EXPECT_FALSE(vyplat::removeFile(top + L"/link"));
    EXPECT_FALSE(vyplat::removeFile(L""));

    // Unique folders are new, distinct and private.
    const std::wstring one = vyplat::makeUniqueFolder(top + L"/work.");
    const std::wstring two = vyplat::makeUniqueFolder(top + L"/work.");
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty());
    EXPECT_NE(one, two);
    EXPECT_EQ(one.rfind(top + L"/work.", 0), 0u);
    // "/work." has six characters, and the unique ending adds six more.
    EXPECT_EQ(one.size(), top.size() + 6 + 6);
    struct stat st;
    // lstat, so that a link to a folder would not pass for a folder.
    ASSERT_EQ(::lstat(vyplat::toFsPath(one).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A missing parent is not made here, unlike in makeFolderPath.
    EXPECT_EQ(vyplat::makeUniqueFolder(top + L"/missing/work."), L"");
    EXPECT_TRUE(vyplat::removeFolderTree(top));
}

TEST(VyPlatformFolders, ALockIsHeldByItsOwnerAndFreedWhenTheOwnerDies)
{
    const std::wstring top = scratchFolder("locks");
    const std::wstring path = top + L"/.lock";
    EXPECT_EQ(vyplat::FileLock::probe(path), vyplat::FileLock::eNoLockFile);
    {
        vyplat::FileLock lock;
        ASSERT_TRUE(lock.create(path));
        EXPECT_TRUE(lock.held());
        EXPECT_EQ(vyplat::FileLock::probe(path), vyplat::FileLock::eHeld);
        // The file exists now: nobody else creates it again.
        vyplat::FileLock second;
        EXPECT_FALSE(second.create(path));
        EXPECT_FALSE(second.held());
        lock.release();
        EXPECT_FALSE(lock.held());
        // Letting go leaves the file in place, hence eFree and not eNoLockFile.
        EXPECT_EQ(vyplat::FileLock::probe(path), vyplat::FileLock::eFree);
    }
    // A lock taken by a process that then ends, without letting it go, is free.
    const std::wstring orphan = top + L"/orphan.lock";
    std::string result;
    ASSERT_TRUE(vyplat::runInChildProcess(
        [&](std::string& out) {
            // Made with new and never deleted, so no destructor lets the lock go: only the end of
            // the child process can free it.
            auto* lock = new vyplat::FileLock; // never released by the child
            out = lock->create(orphan) ? "held" : "refused";
            return true;
        },
        result));
    EXPECT_EQ(result, "held");
    EXPECT_EQ(vyplat::FileLock::probe(orphan), vyplat::FileLock::eFree);
    // A link is no lock file, and a lock is never created through one.
    makeLink(orphan, top + L"/link.lock");
    EXPECT_EQ(vyplat::FileLock::probe(top + L"/link.lock"), vyplat::FileLock::eNoLockFile);
    vyplat::FileLock viaLink;
    // The link's target exists and its lock is free, yet creation is refused, because the name is
    // taken by the link.
    EXPECT_FALSE(viaLink.create(top + L"/link.lock"));
    EXPECT_TRUE(vyplat::removeFolderTree(top));
}

TEST(VyPlatformSystem, GuidTextsAreVersionFourAndUnique)
{
    std::set<std::wstring> seen;
    for (int i = 0; i < 200; ++i) {
        const std::wstring g = vyplat::newGuidText();
        ASSERT_EQ(g.size(), 36u);
        // The dashes split the text into groups of 8, 4, 4, 4 and 12 digits.
        for (size_t k : {8u, 13u, 18u, 23u})
            EXPECT_EQ(g[k], L'-');
        for (wchar_t c : g)
            EXPECT_TRUE(c == L'-' || (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F'));
        // Index 14 is the version digit. Index 19 holds the variant, whose top two bits are 10,
        // which leaves 8, 9, A or B.
        EXPECT_EQ(g[14], L'4');
        EXPECT_NE(std::wstring(L"89AB").find(g[19]), std::wstring::npos);
        seen.insert(g);
    }
    EXPECT_EQ(seen.size(), 200u);
    EXPECT_GT(vyplat::physicalMemoryBytes(), 0);
    EXPECT_EQ(vyplat::currentProcessId(), static_cast<uint32_t>(::getpid()));
    // The process's processor time never goes back, and the 200 identifiers
    // above took some.
    const double cpu = vyplat::processCpuMilliseconds();
    EXPECT_GT(cpu, 0.0);
    // Equal is allowed, since the clock may not advance between two calls this close together.
    EXPECT_GE(vyplat::processCpuMilliseconds(), cpu);
}
