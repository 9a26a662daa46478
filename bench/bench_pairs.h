// Paired timings of two sides of a benchmark, taken in turns within one run:
// each repetition times ours and the peer on the same data. The median ratio
// is the median of the ratios of the repetitions, so a load that changes
// during the run weighs on both sides alike; the minimum ratio is that of
// each side's best time, which a pass cut short by another program cannot
// spoil. A result check that fails stops the program with a message
// and a failing exit status: a ratio of two different results means nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace vybench {

inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return -1.0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

inline double minOf(const std::vector<double>& values)
{
    return values.empty() ? -1.0 : *std::min_element(values.begin(), values.end());
}

// Seconds of ours and of the peer, one pair per repetition.
class Pairs {
public:
    void add(double ours, double peer)
    {
        ours_.push_back(ours);
        peer_.push_back(peer);
        if (ours > 0.0 && peer > 0.0)
            ratios_.push_back(ours / peer);
    }
    size_t size() const { return ratios_.size(); }
    double ratioMin() const
    {
        return oursMin() > 0.0 && peerMin() > 0.0 ? oursMin() / peerMin() : -1.0;
    }
    double ratioMedian() const { return medianOf(ratios_); }
    double oursMedian() const { return medianOf(ours_); }
    double peerMedian() const { return medianOf(peer_); }
    double oursMin() const { return minOf(ours_); }
    double peerMin() const { return minOf(peer_); }

    // Counters "<name>_ms" (ours, median), "<peer>_ms" (median) and
    // "<ratio>_min", "<ratio>_median" over the repetitions; `scale` turns
    // seconds into the unit named by `unit`.
    void report(benchmark::State& state, const std::string& name, const std::string& peer,
                const std::string& ratio = "ratio", double scale = 1e3,
                const std::string& unit = "_ms") const
    {
        state.counters[name + unit] = scale * oursMedian();
        state.counters[peer + unit] = scale * peerMedian();
        state.counters[ratio + "_min"] = ratioMin();
        state.counters[ratio + "_median"] = ratioMedian();
    }

private:
    std::vector<double> ours_, peer_, ratios_;
};

// Runs the sides of one repetition in turns: in their order on even
// repetitions and in reverse on odd ones, so no side always goes first.
template <typename Side, typename Times>
void runInTurns(const std::vector<Side>& sides, int rep, Times& times)
{
    if (rep % 2 == 0)
        for (const Side& side : sides)
            side(times);
    else
        for (auto it = sides.rbegin(); it != sides.rend(); ++it)
            (*it)(times);
}

// Stops the run: the two sides' results differ (or one side failed), so no
// figure of this benchmark may be read.
[[noreturn]] inline void failLoudly(const std::string& what)
{
    std::fprintf(stderr, "\n*** BENCHMARK RESULTS DIFFER: %s\n", what.c_str());
    std::fflush(stderr);
    std::exit(2);
}

// R's gstat as a peer, run only with VY_BENCH_GSTAT=1 and gstat installed
// (the benchmark is skipped with a message otherwise). write(dir) puts the
// data into a fresh temporary folder and answers the R lines that work on it
// and leave the timed part in `el`; the seconds R measured become the
// counter. The folder is removed afterwards.
template <typename Write>
void runGstatPeer(benchmark::State& state, const char* counter, Write write)
{
    const char* on = std::getenv("VY_BENCH_GSTAT");
    if (!on || std::string(on) != "1" ||
        std::system("Rscript -e 'suppressMessages(library(gstat))' >/dev/null 2>&1") != 0) {
        state.SkipWithError("set VY_BENCH_GSTAT=1 with R's gstat installed to time the peer");
        for (auto _ : state) {
        }
        return;
    }
    char dir[] = "/tmp/gstat_bench_XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string d = dir;
    const std::string body = write(d);
    if (FILE* f = std::fopen((d + "/run.R").c_str(), "w")) {
        std::fprintf(f,
                     "suppressMessages({library(gstat); library(sp)})\n%s\n"
                     "cat(el, file = '%s/time.txt')\n",
                     body.c_str(), d.c_str());
        std::fclose(f);
    }
    double seconds = 0;
    for (auto _ : state) {
        std::system(("Rscript '" + d + "/run.R' >/dev/null 2>&1").c_str());
        if (FILE* f = std::fopen((d + "/time.txt").c_str(), "r")) {
            if (std::fscanf(f, "%lf", &seconds) != 1)
                seconds = 0;
            std::fclose(f);
        }
    }
    state.counters[counter] = seconds;
    std::system(("rm -rf '" + d + "'").c_str());
}

} // namespace vybench
