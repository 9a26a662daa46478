// A project's members (index, object database, monitoring and construction
// data; about 300 MB together) saved into a container and the container
// unpacked into a work folder, against the same bytes copied into a folder
// and back with cp (also with the copies synced to the disk before they
// are copied back, as the save syncs its container), and packed and
// unpacked with tar. Each repetition runs
// both sides on the same files, in turns, and checks that every side gives
// back every member's bytes.
#include "bench_pairs.h"

#include "orvista/ProjectContainer.h"

#include <vyplat/Folders.h>
#include <vyplat/Text.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

bool small() { return std::getenv("ORV_PROJECT_BENCH_SMALL") != nullptr; }

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string readAll(const std::string& path)
{
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    std::vector<char> buffer(1 << 20);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0)
        bytes.append(buffer.data(), n);
    std::fclose(f);
    return bytes;
}

struct Members {
    std::string dir;
    std::vector<std::string> names{"~p.idx", "~p.vyb", "~p.mon", "~p.con"};
    std::vector<std::string> working{"Index.idx", "Geometry.vyb", "Monitor.db", "Construction.db"};
    std::vector<size_t> sizes;
};

// The members in a fresh folder: bytes that compress poorly, as mesh
// coordinates do.
Members makeMembers()
{
    Members m;
    char dir[] = "/tmp/orv_project_bench_XXXXXX";
    if (!mkdtemp(dir))
        vybench::failLoudly("no temporary folder");
    m.dir = dir;
    const size_t mb = small() ? 10 * 1024 : 1024 * 1024;
    m.sizes = {200 * 1024, 250 * mb, 30 * mb, 20 * mb};
    std::mt19937_64 random(7);
    for (size_t k = 0; k < m.names.size(); ++k) {
        std::string bytes(m.sizes[k], '\0');
        for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const uint64_t v = random();
            std::memcpy(&bytes[i], &v, 8);
        }
        FILE* f = std::fopen((m.dir + "/" + m.names[k]).c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
            vybench::failLoudly("cannot write the members");
        std::fclose(f);
    }
    return m;
}

void run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        vybench::failLoudly("failed: " + command);
}

void checkSame(const Members& m, const std::string& folder, bool working)
{
    for (size_t k = 0; k < m.names.size(); ++k)
        if (readAll(folder + "/" + (working ? m.working[k] : m.names[k])) !=
            readAll(m.dir + "/" + m.names[k]))
            vybench::failLoudly("member " + m.names[k] + " differs in " + folder);
}

void BM_ProjectSaveAndReopen(benchmark::State& state)
{
    const Members m = makeMembers();
    std::vector<orvista::ContainerSource> sources;
    for (const std::string& name : m.names)
        sources.push_back(
            {vyplat::utf8ToWide(m.dir + "/" + name), vyplat::utf8ToWide("/proj/" + name)});
    const std::wstring container = vyplat::utf8ToWide(m.dir + "/p.vypx");
    const std::wstring work = vyplat::utf8ToWide(m.dir + "/work");
    vybench::Pairs cp, cpSync, tar;
    std::vector<double> saves;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::wstring error;
        std::vector<std::wstring> unpacked;
        if (!orvista::WriteProjectContainer(container, sources, error))
            vybench::failLoudly(vyplat::wideToUtf8(error));
        const double saved = seconds(start);
        if (!orvista::UnpackProjectContainer(container, work, unpacked, error))
            vybench::failLoudly(vyplat::wideToUtf8(error));
        const double ours = seconds(start);
        saves.push_back(saved);

        const std::string q = "'" + m.dir + "'";
        start = std::chrono::steady_clock::now();
        run("mkdir -p " + q + "/copy " + q + "/back && cd " + q +
            " && cp ./~p.idx ./~p.vyb ./~p.mon ./~p.con copy/ && cp copy/* back/");
        const double copied = seconds(start);

        // The save puts the container on the disk before it replaces the
        // project (a crash never leaves a half-written project): the same
        // done to cp's copies.
        start = std::chrono::steady_clock::now();
        run("mkdir -p " + q + "/synced " + q + "/back2 && cd " + q +
            " && cp ./~p.idx ./~p.vyb ./~p.mon ./~p.con synced/ && sync synced/* && "
            "cp synced/* back2/");
        const double syncedCopy = seconds(start);

        start = std::chrono::steady_clock::now();
        run("mkdir -p " + q + "/untar && cd " + q +
            " && tar cf p.tar ./~p.idx ./~p.vyb ./~p.mon ./~p.con && tar xf p.tar -C untar");
        const double packed = seconds(start);

        state.PauseTiming();
        checkSame(m, m.dir + "/work", true);
        checkSame(m, m.dir + "/back", false);
        checkSame(m, m.dir + "/untar", false);
        checkSame(m, m.dir + "/back2", false);
        run("cd '" + m.dir + "' && rm -rf work copy back synced back2 untar p.tar p.vypx");
        state.ResumeTiming();
        cp.add(ours, copied);
        cpSync.add(ours, syncedCopy);
        tar.add(ours, packed);
    }
    cp.report(state, "container", "cp", "cp_ratio");
    cpSync.report(state, "container", "cp_sync", "cp_sync_ratio");
    tar.report(state, "container", "tar", "tar_ratio");
    // Of our time, the save's part (the rest is the reopening).
    state.counters["save_ms"] = 1e3 * vybench::medianOf(saves);
    vyplat::removeFolderTree(vyplat::utf8ToWide(m.dir));
}

} // namespace

VY_PAIRED_BENCHMARK(
    BM_ProjectSaveAndReopen, ->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime());
