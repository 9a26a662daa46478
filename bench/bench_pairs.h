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

// Stops the run: the two sides' results differ (or one side failed), so no
// figure of this benchmark may be read.
[[noreturn]] inline void failLoudly(const std::string& what)
{
    std::fprintf(stderr, "\n*** BENCHMARK RESULTS DIFFER: %s\n", what.c_str());
    std::fflush(stderr);
    std::exit(2);
}

} // namespace vybench
