// Decoding the names and codes of 10^5 entities ("构件000000" and
// "GJ-000000" stored in GBK, as the find command reads them) with
// vyplat::ansiToWide, which takes the characters above ASCII from a table
// the converter filled once, against vyplat::ansiToWideByConverter, which
// hands every such text to the system's converter. The two sides take turns
// going first; their texts must be equal. "decode_ratio" = table over
// converter; "table_ns_per_text" is the table side's median per text.
#include "bench_pairs.h"

#include "vyplat/Text.h"
#include "vyplat/TextCheck.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> texts()
{
    std::vector<std::string> all;
    all.reserve(200000);
    char number[16];
    for (int i = 0; i < 100000; ++i) {
        std::snprintf(number, sizeof number, "%06d", i);
        all.push_back(std::string("\xB9\xB9\xBC\xFE") + number); // 构件
        all.push_back(std::string("GJ-") + number);
    }
    return all;
}

template <class Decode>
double decodeAll(const std::vector<std::string>& in, std::vector<std::wstring>& out, Decode decode)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = decode(in[i]);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void BM_GbkNamesTableVsConverter(benchmark::State& state)
{
    const std::vector<std::string> in = texts();
    std::vector<std::wstring> quick(in.size()), slow(in.size());
    auto table = [](const std::string& s) { return vyplat::ansiToWide(s); };
    auto converter = [](const std::string& s) { return vyplat::ansiToWideByConverter(s); };
    decodeAll(in, quick, table); // the table is made here, untimed
    vybench::Pairs pairs;
    int turn = 0;
    for (auto _ : state) {
        double a, b;
        if (turn++ % 2 == 0) {
            a = decodeAll(in, quick, table);
            b = decodeAll(in, slow, converter);
        } else {
            b = decodeAll(in, slow, converter);
            a = decodeAll(in, quick, table);
        }
        if (quick != slow)
            vybench::failLoudly("the table and the converter decoded differently");
        pairs.add(a, b);
    }
    pairs.report(state, "table", "converter", "decode_ratio");
    state.counters["table_ns_per_text"] = 1e9 * pairs.oursMedian() / double(in.size());
    state.counters["converter_ns_per_text"] = 1e9 * pairs.peerMedian() / double(in.size());
}
VY_PAIRED_BENCHMARK(BM_GbkNamesTableVsConverter, ->Unit(benchmark::kMillisecond)->Iterations(10));

} // namespace
