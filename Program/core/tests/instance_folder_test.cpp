#include "orvista/InstanceFolder.h"
#include "orvista/Utilities.h"

#include <vyplat/Folders.h>
#include <vyplat/Paths.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvista;

namespace {
bool exists(const std::wstring& p)
{
    struct stat st;
    return ::stat(vyplat::toFsPath(p).c_str(), &st) == 0;
}
void touch(const std::wstring& p)
{
    FILE* f = std::fopen(vyplat::toFsPath(p).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
}
std::wstring scratch()
{
    char tmpl[] = "/tmp/orv-inst-XXXXXX";
    return std::wstring(L"") + std::wstring(tmpl, tmpl + std::strlen(mkdtemp(tmpl)));
}
} // namespace

TEST(InstanceFolder, StartUpRemovesOnlyDeadInstancesAndExitRemovesItsOwn)
{
    const std::wstring base = scratch();
    // Someone else's file and folder under the same base stay untouched.
    touch(base + L"/user-notes.txt");
    ASSERT_TRUE(vyplat::makeFolderPath(base + L"/orvista-old"));
    touch(base + L"/orvista-old/leftover.tmp"); // no lock: a dead instance's folder
    // A live instance in another process keeps its folder.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0) {
        InstanceFolder live;
        bool ok = live.create(base);
        char c = ok ? '1' : '0';
        (void)!write(ready[1], &c, 1);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, '1');
    std::vector<std::wstring> before;
    vyplat::collectFiles(before, base);

    {
        InstanceFolder mine;
        ASSERT_TRUE(mine.create(base));
        EXPECT_TRUE(exists(mine.path()));
        touch(mine.path() + L"work.bin");
        EXPECT_FALSE(exists(base + L"/orvista-old"));
        EXPECT_TRUE(exists(base + L"/user-notes.txt"));
        // The live child's folder (with its lock) is still there.
        std::vector<std::wstring> files;
        vyplat::collectFiles(files, base);
        int locks = 0;
        for (const auto& f : files)
            locks += GetFileName(f) == L".lock";
        EXPECT_EQ(locks, 2);
        const std::wstring own = mine.path();
        mine.remove();
        EXPECT_FALSE(exists(own));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    // Once the child is gone, its folder is a leftover for the next start.
    EXPECT_EQ(InstanceFolder::removeStale(base), 1);
    std::vector<std::wstring> after;
    vyplat::collectFiles(after, base);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(GetFileName(after[0]), L"user-notes.txt");
    vyplat::removeFolderTree(base);
}

// Instances that start together sweep each other's base: none loses the
// folder it made to another's sweep, which may come in the moment between
// making a folder and locking it.
TEST(InstanceFolder, InstancesStartingTogetherKeepTheirFolders)
{
    const std::wstring base = scratch();
    constexpr int kProcesses = 6;
    constexpr int kRounds = 300;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int lost = 0;
            for (int round = 0; round < kRounds; ++round) {
                InstanceFolder folder;
                if (!folder.create(base) || !exists(folder.path()))
                    ++lost;
            }
            ::_exit(lost == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an instance lost its folder";
    }
    vyplat::removeFolderTree(base);
}
