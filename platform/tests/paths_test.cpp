/*
 * Checks the vyplat path and file calls against the real file system: private folders, opens that
 * refuse links, whole-file reads, atomic replacement and side files. The tests work in the folder
 * tempFolder() gives, except the one for user folders, which makes a scratch folder and points
 * environment variables into it. They set up leftovers, links or unusable targets, make the call,
 * and then judge by file content, lstat and mode bits as well as by the returned value. File names
 * are fixed, so tests unlink what they made, and several clear a name before using it.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/Text.h"

namespace {
// Gives an empty string when the file cannot be opened, so comparing with non-empty text also
// proves that the file exists.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

TEST(VyPlatformPaths, TempFolderIsPrivate)
{
    std::wstring dir = vyplat::tempFolder();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), L'/');
    struct stat st;
    ASSERT_EQ(lstat(vyplat::toFsPath(dir).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Exactly 0700: the owner has all rights, and group and others have none.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    wchar_t buf[4096];
    EXPECT_EQ(GetTempPathW(4096, buf), dir.size());
    EXPECT_EQ(std::wstring(buf), dir);
    // A buffer that is too small gets the size needed with the terminator, while success gives the
    // length without it: for a folder of 7 characters, 8 here and 7 above.
    EXPECT_EQ(GetTempPathW(2, buf), dir.size() + 1);
}

TEST(VyPlatformPaths, NoFollowRefusesPlantedLink)
{
    std::string dir = vyplat::toFsPath(vyplat::tempFolder());
    std::string victim = dir + "victim.txt", link = dir + "planted.txt";
    {
        // The unnamed stream closes at the end of the statement, so the text is on file before the
        // link is opened.
        std::ofstream(victim) << "keep me";
    }
    // A link left by a run that stopped early would make symlink fail with EEXIST.
    unlink(link.c_str());
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    // Mode "w" truncates what it opens, so the refusal has to come before the open takes effect;
    // the victim's text, read next, shows that it did.
    EXPECT_EQ(vyplat::openFileNoFollow(vyplat::utf8ToWide(link), "w"), nullptr);
    EXPECT_EQ(readAll(victim), "keep me");
    unlink(link.c_str());
    // The same name and mode open once the link is gone, so it was the link that was refused.
    FILE* f = vyplat::openFileNoFollow(vyplat::utf8ToWide(link), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    unlink(link.c_str());
    unlink(victim.c_str());
}

TEST(VyPlatformPaths, ReadFileBytesReadsWholeFilesAndSaysWhyNot)
{
    const std::string dir = vyplat::toFsPath(vyplat::tempFolder());
    // Longer than one read's buffer, with zero bytes and every byte value.
    std::string content;
    // 7 and 256 share no factor, so each run of 256 steps holds every byte value once: i = 1 gives
    // 7, i = 37 gives 259 % 256 = 3.
    for (int i = 0; i < 200000; ++i)
        content += char(i * 7 % 256);
    const std::string file = dir + "whole.bin", link = dir + "whole-link.bin",
                      missing = dir + "whole-missing.bin";
    {
        std::ofstream(file, std::ios::binary) << content;
        std::ofstream(dir + "whole-empty.bin", std::ios::binary);
    }
    unlink(link.c_str());
    unlink(missing.c_str());
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    struct Case {
        std::string path;
        bool followLink;
        bool read;
        int error; // errno when not read
        std::string bytes;
    };
    // The same link is read when links are followed and gives ELOOP when they are not. The folder
    // and the missing file must each fail with their own errno.
    const Case cases[] = {
        {file, true, true, 0, content},     {dir + "whole-empty.bin", true, true, 0, ""},
        {link, true, true, 0, content},     {link, false, false, ELOOP, ""},
        {missing, true, false, ENOENT, ""}, {dir, true, false, EISDIR, ""},
    };
    for (const Case& c : cases) {
        // Starts non-empty, so an empty file and a failed read must both clear what the caller
        // passed in.
        std::string bytes = "left over";
        errno = 0;
        EXPECT_EQ(vyplat::readFileBytes(vyplat::utf8ToWide(c.path), bytes, c.followLink), c.read)
            << c.path << " " << c.followLink;
        // Compared inside EXPECT_TRUE so that a mismatch prints the size, not 200000 raw bytes.
        EXPECT_TRUE(bytes == c.bytes) << c.path << ": " << bytes.size() << " bytes";
        if (!c.read) {
            EXPECT_EQ(errno, c.error) << c.path;
        }
    }
    unlink(link.c_str());
    unlink(file.c_str());
    unlink((dir + "whole-empty.bin").c_str());
}

TEST(VyPlatformPaths, AtomicWriteReplacesWholeFile)
{
    std::string path = vyplat::toFsPath(vyplat::tempFolder()) + "atomic.bin";
    ASSERT_TRUE(vyplat::writeFileAtomically(vyplat::utf8ToWide(path), "first"));
    // The length is given because a plain literal would stop at the zero byte and leave "se". This
    // write also goes over an existing file, the first one does not.
    ASSERT_TRUE(vyplat::writeFileAtomically(vyplat::utf8ToWide(path), std::string("se\0cond", 7)));
    EXPECT_EQ(readAll(path), std::string("se\0cond", 7));
    // A target in a missing folder fails and leaves nothing behind.
    EXPECT_FALSE(vyplat::writeFileAtomically(L"/nonexistent-folder-xyz/file", "x"));
    unlink(path.c_str());
}

TEST(VyPlatformPaths, ReplacingFileTakesTheTargetsPlaceOnlyOnCommit)
{
    std::string path = vyplat::toFsPath(vyplat::tempFolder()) + "replacing.bin";
    ASSERT_TRUE(vyplat::writeFileAtomically(vyplat::utf8ToWide(path), "old"));
    {
        // Leaves its scope without commit(), so the text written to it must never reach the
        // target.
        vyplat::ReplacingFile out(vyplat::utf8ToWide(path));
        ASSERT_NE(out.file(), nullptr);
        std::fputs("dropped", out.file());
    }
    EXPECT_EQ(readAll(path), "old");
    {
        vyplat::ReplacingFile out(vyplat::utf8ToWide(path));
        ASSERT_NE(out.file(), nullptr);
        std::fputs("new", out.file());
        EXPECT_TRUE(out.commit());
        // A commit ends the object's use: the stream is gone and a second commit reports failure,
        // while the target keeps "new".
        EXPECT_EQ(out.file(), nullptr);
        EXPECT_FALSE(out.commit());
    }
    EXPECT_EQ(readAll(path), "new");
    // Construction does not report the failure by itself; a null file() does, which is why callers
    // check it before writing.
    vyplat::ReplacingFile nowhere(L"/nonexistent-folder-xyz/file");
    EXPECT_EQ(nowhere.file(), nullptr);
    EXPECT_FALSE(nowhere.commit());
    unlink(path.c_str());
}

TEST(VyPlatformPaths, ReplacingFileCreatesTheTargetOfADanglingLink)
{
    const std::string folder = vyplat::toFsPath(vyplat::tempFolder());
    const std::string real = folder + "dangling-real.bin";
    const std::string link = folder + "dangling-link.bin";
    unlink(real.c_str());
    unlink(link.c_str());
    // A relative link is resolved from the folder it lies in, not from the working directory, so
    // the data must arrive in folder + "dangling-real.bin".
    ASSERT_EQ(symlink("dangling-real.bin", link.c_str()), 0); // relative, dangling
    ASSERT_TRUE(vyplat::writeFileAtomically(vyplat::utf8ToWide(link), "data"));
    struct stat st;
    // lstat looks at the link itself; stat would follow it and could not tell a link from a file
    // that replaced it.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(readAll(real), "data");
    unlink(link.c_str());
    unlink(real.c_str());
}

TEST(VyPlatformPaths, ASuccessfulSaveRemovesTemporariesOfKilledSaves)
{
    const std::string folder = vyplat::toFsPath(vyplat::tempFolder());
    const std::string target = folder + "killed.bin";
    // The names to be swept are the target's own, then ".tmp" and six characters. "12" is too
    // short, and the sibling has a fitting suffix on another target's name.
    const std::string stale1 = target + ".tmpAbC123";
    const std::string stale2 = target + ".tmpzzzzzz";
    const std::string other = folder + "killed.bin.tmp12";      // not our pattern
    const std::string sibling = folder + "other.bin.tmpAbC123"; // another file's
    for (const std::string& p : {stale1, stale2, other, sibling}) {
        std::ofstream(p) << "half";
    }
    ASSERT_TRUE(vyplat::writeFileAtomically(vyplat::utf8ToWide(target), "whole"));
    EXPECT_EQ(readAll(target), "whole");
    struct stat st;
    EXPECT_NE(lstat(stale1.c_str(), &st), 0);
    EXPECT_NE(lstat(stale2.c_str(), &st), 0);
    EXPECT_EQ(lstat(other.c_str(), &st), 0);
    EXPECT_EQ(lstat(sibling.c_str(), &st), 0);
    for (const std::string& p : {target, other, sibling})
        unlink(p.c_str());
}

// A killed project save leaves its side file and the temporary file of the
// database written into it ("<target>.tmpX.tmpY"); both go with the next
// save. Files of saves under way (a live side file and the database being
// written into it) are locked and stay, and the save under way still
// completes.
TEST(VyPlatformPaths, ASaveRemovesOnlyTheTemporariesNoSaveHolds)
{
    const std::string folder = vyplat::toFsPath(vyplat::tempFolder());
    const std::string target = folder + "swept.vypx";
    const std::string killedSide = target + ".tmpAbC123";
    const std::string killedDb = killedSide + ".tmpXyZ789";
    // Begins like a killed side file but ends in something other than a temporary suffix, so the
    // sweep must leave it.
    const std::string lookalike = killedSide + ".bak";
    for (const std::string& p : {killedSide, killedDb, lookalike}) {
        std::ofstream(p) << "half";
    }
    vyplat::SideFile side(vyplat::utf8ToWide(target));
    const std::string sidePath = vyplat::toFsPath(side.path());
    ASSERT_FALSE(sidePath.empty());
    // The side file is itself the target here, so two live files of an unfinished save lie beside
    // the killed ones when the next save sweeps.
    vyplat::ReplacingFile db(side.path());
    ASSERT_NE(db.file(), nullptr);
    ASSERT_GE(std::fputs("database", db.file()), 0);

    ASSERT_TRUE(vyplat::writeFileAtomically(vyplat::utf8ToWide(target), "whole"));
    struct stat st;
    EXPECT_NE(lstat(killedSide.c_str(), &st), 0) << "the killed save's side file is gone";
    EXPECT_NE(lstat(killedDb.c_str(), &st), 0) << "the killed save's database file is gone";
    EXPECT_EQ(lstat(lookalike.c_str(), &st), 0);
    EXPECT_EQ(lstat(sidePath.c_str(), &st), 0) << "a live side file stays";
    // Shows more than the file's presence: the commit has to put the text under the side file's
    // name, which is read back next.
    EXPECT_TRUE(db.commit()) << "the database written into it stays";
    EXPECT_EQ(readAll(sidePath), "database");
    // The side file is not listed because its owner removes it at the end of the test; db,
    // declared later, is destroyed before it.
    for (const std::string& p : {target, lookalike})
        unlink(p.c_str());
}

TEST(VyPlatformPaths, ReplacingFileKeepsTheTargetsRightsAndLinks)
{
    const std::string folder = vyplat::toFsPath(vyplat::tempFolder());
    const std::string real = folder + "replaced-real.bin";
    const std::string link = folder + "replaced-link.bin";
    ASSERT_TRUE(vyplat::writeFileAtomically(vyplat::utf8ToWide(real), "old"));
    // Set explicitly, so the rights to be kept do not depend on the umask the tests run under.
    ASSERT_EQ(chmod(real.c_str(), 0644), 0);
    unlink(link.c_str());
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);

    // Written through the link: the file it points to is replaced, keeps its
    // rights, and the link is still a link.
    ASSERT_TRUE(vyplat::writeFileAtomically(vyplat::utf8ToWide(link), "new"));
    EXPECT_EQ(readAll(real), "new");
    struct stat st;
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    // The mask 07777 also covers the set-id and sticky bits, so none of them may appear.
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // A new file gets the process's usual rights.
    const std::string fresh = folder + "replaced-new.bin";
    unlink(fresh.c_str());
    // Fixes the expected rights: 0666 without 022 is 0644. The umask belongs to the whole process,
    // so the old one is put back right after the write.
    const mode_t mask = umask(022);
    ASSERT_TRUE(vyplat::writeFileAtomically(vyplat::utf8ToWide(fresh), "x"));
    umask(mask);
    ASSERT_EQ(stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    unlink(fresh.c_str());
    unlink(link.c_str());
    unlink(real.c_str());
}

// A target whose name leaves no room for the temporary suffix (84 CJK
// characters and ".vypx": 257 bytes is too long, 83 and ".vypx", 254 bytes,
// fits) is still saved: the temporary name is the target's cut at a
// character boundary, within 255 bytes, and a killed save's leftover of
// that name is removed by the next save.
TEST(VyPlatformPaths, ALongNamedTargetIsSavedThroughAShortenedTemporaryName)
{
    const std::string folder = vyplat::toFsPath(vyplat::tempFolder());
    std::string name;
    for (int i = 0; i < 83; ++i)
        name += "\xe5\xb7\xa5"; // 工
    name += ".vypx";
    // 83 characters of 3 bytes are 249, and ".vypx" adds 5.
    ASSERT_EQ(name.size(), 254u);
    const std::string target = folder + name;
    // The prefix keeps 245 bytes of the name: 81 whole characters.
    const std::string stale = folder + name.substr(0, 243) + ".tmpQwErTy";
    std::ofstream(stale) << "half";
    {
        vyplat::SideFile side(vyplat::utf8ToWide(target));
        const std::string path = vyplat::toFsPath(side.path());
        ASSERT_FALSE(path.empty()) << std::strerror(errno);
        // rfind with position 0 tries the start alone, so 0 means "begins with". The size below is
        // 243 + 10 = 253.
        EXPECT_EQ(path.rfind(folder + name.substr(0, 243) + ".tmp", 0), 0u);
        EXPECT_EQ(path.size() - folder.size(), 253u);
        // Saved while the side file is alive, so both temporary names share the shortened prefix
        // and must differ in their last six characters.
        ASSERT_TRUE(vyplat::writeFileAtomically(vyplat::utf8ToWide(target), "whole"));
        EXPECT_EQ(readAll(target), "whole");
        struct stat st;
        EXPECT_NE(lstat(stale.c_str(), &st), 0) << "the killed save's file is gone";
    }
    unlink(target.c_str());
}

// Side files of a save: new files beside the target that take no existing
// name (a user's file named after the target stays as it was), differ from
// one another, and go with their owner.
TEST(VyPlatformPaths, SideFilesAreNewFilesBesideTheTargetAndGoWithTheirOwner)
{
    const std::string folder = vyplat::toFsPath(vyplat::tempFolder());
    const std::string target = folder + "side.vypx";
    const std::string users = folder + "~side.idx";
    std::ofstream(users) << "mine";
    std::string first, second;
    {
        // Both live at once for the same target, so the second cannot simply reuse the first one's
        // name.
        vyplat::SideFile a(vyplat::utf8ToWide(target)), b(vyplat::utf8ToWide(target));
        first = vyplat::toFsPath(a.path());
        second = vyplat::toFsPath(b.path());
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        EXPECT_NE(first, second);
        EXPECT_EQ(first.rfind(folder, 0), 0u);
        struct stat st;
        ASSERT_EQ(lstat(first.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_size, 0);
        // Any right for group or others would show in 077.
        EXPECT_EQ(st.st_mode & 077, 0u) << "private to the user";
    }
    struct stat st;
    EXPECT_NE(lstat(first.c_str(), &st), 0);
    EXPECT_NE(lstat(second.c_str(), &st), 0);
    EXPECT_EQ(readAll(users), "mine");
    unlink(users.c_str());
    // A folder that cannot hold files gives no side file.
    vyplat::SideFile none(L"/proc/no-such-folder/x.vypx");
    EXPECT_TRUE(none.path().empty());
}

namespace {
// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    // A null value clears the variable. The name is kept as a pointer and must outlive the object,
    // while setenv copies the value, so a temporary string will do for that.
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        if (const char* old = std::getenv(name)) {
            m_had = true;
            // Copied at once, because changing the variable may invalidate what getenv returned.
            m_old = old;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Nested objects are destroyed in reverse order, so each puts back what the one outside it had
    // set.
    ~ScopedEnv()
    {
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    const char* m_name;
    // Tells a variable that was set but empty from one that was not set; m_old is empty for both.
    bool m_had = false;
    std::string m_old;
};

// Gives 0 for a path that cannot be examined, so a missing folder never passes for 0700.
unsigned modeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}
} // namespace

TEST(VyPlatformPaths, UserFoldersFollowTheirVariableOrHomeAndAreMadePrivate)
{
    std::string scratch = ::testing::TempDir() + "vyuserXXXXXX";
    // mkdtemp writes the chosen name over the six X characters in place, so scratch then holds the
    // real path.
    ASSERT_NE(mkdtemp(scratch.data()), nullptr);
    // A regular file, used below as a level where a folder would be needed.
    std::fclose(std::fopen((scratch + "/plain").c_str(), "w"));
    const struct {
        const char* variable;
        std::wstring (*folder)();
        const char* below;
    } kinds[] = {{"XDG_DATA_HOME", vyplat::userDataFolder, "/.local/share"},
                 {"XDG_STATE_HOME", vyplat::userStateFolder, "/.local/state"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.variable);
        // Each variable gets a home that does not exist yet, so the modes checked below are those
        // of folders the call made.
        const std::string home = scratch + "/home-" + k.variable;
        ScopedEnv homeEnv("HOME", home.c_str());
        {
            // An absolute variable wins; each missing level is made 0700.
            const std::string set = scratch + "/" + k.variable + "/a/b/";
            ScopedEnv env(k.variable, set.c_str());
            // The call also creates the folders, so it has to come before the mode checks.
            EXPECT_EQ(k.folder(), vyplat::utf8ToWide(set));
            EXPECT_EQ(modeOf(scratch + "/" + k.variable + "/a"), 0700u);
            EXPECT_EQ(modeOf(set), 0700u);
        }
        // A relative path, an empty value and no value all fall back to the home folder. The cast
        // gives the list one element type, since a bare nullptr has a type of its own.
        for (const char* ignored : {"relative/data", "", static_cast<const char*>(nullptr)}) {
            ScopedEnv env(k.variable, ignored);
            EXPECT_EQ(k.folder(), vyplat::utf8ToWide(home + k.below + "/"));
        }
        EXPECT_EQ(modeOf(home), 0700u);
        EXPECT_EQ(modeOf(home + k.below), 0700u);
        {
            // No home, or a level that is a file: no folder.
            ScopedEnv env(k.variable, nullptr);
            // Hides the outer HOME for this block alone; the case after it runs with a usable home
            // again.
            ScopedEnv noHome("HOME", nullptr);
            EXPECT_EQ(k.folder(), L"");
        }
        // An absolute variable that cannot be made gives no folder, although HOME would work:
        // there is no fallback from it.
        ScopedEnv env(k.variable, (scratch + "/plain/below").c_str());
        EXPECT_EQ(k.folder(), L"");
    }
    // Both homes and the folders made through the variables lie under scratch, so this removes
    // them all.
    EXPECT_TRUE(vyplat::removeFolderTree(vyplat::utf8ToWide(scratch)));
}
