// 10^3 viewpoints, each written to its view record and read back from it
// (ViewPointRecord::ToXml, then FromXml into a record), against the XML
// library alone parsing the same 10^3 texts and printing them again. The
// goal: the records' round trip within 1.5 times the library's. Both sides
// work on the same texts in one run; compare their times per iteration.
//
// A third case times the work the record form itself asks for and no code
// can skip: the library parsing the text once and each of the record's 69
// numbers turned into text (the standard library's shortest form, its
// fastest) and read back. The round trip cannot go below it.
#include <ViewPointRecord.h>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <vyplat/Text.h>

#include <charconv>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kRecords = 1000;

std::vector<ViewPointRecord> makeRecords()
{
    std::vector<ViewPointRecord> records(kRecords);
    for (int i = 0; i < kRecords; ++i) {
        ViewPointRecord& r = records[static_cast<size_t>(i)];
        const double d = i * 0.37;
        r.name = L"视点 " + std::to_wstring(i);
        r.Pers = 1;
        r.Fd = 1234.5678 + d;
        r.Nd = 0.123456789 + d;
        r.Hext = 0.8284271247461901;
        r.Vext = 0.6213203435596426;
        r.Org = QnGePoint(500123.456789 + d, 3500456.123456 - d, 87.654321);
        r.Vdir = QnGePoint(-0.577350269189626, 0.577350269189626 + d, 0.577350269189626);
        r.Udir = QnGeVector(0.408248290463863, -0.408248290463863, 0.816496580927726);
        r.Secmin = QnGePoint(499000.25, 3499000.5, -120.75);
        r.Secmax = QnGePoint(501000.25, 3501000.5, 230.125 + d);
        r.Secorg = QnGePoint(500000.25, 3500000.5, 54.6875);
    }
    return records;
}

void BM_RecordsWrittenAndReadBack(benchmark::State& state)
{
    const std::vector<ViewPointRecord> records = makeRecords();
    ViewPointRecord back;
    for (auto _ : state) {
        for (const ViewPointRecord& r : records) {
            const std::wstring text = r.ToXml();
            back.FromXml(text);
        }
        benchmark::DoNotOptimize(back.Fd);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_RecordsWrittenAndReadBack)->Unit(benchmark::kMillisecond);

void BM_XmlLibraryParsesAndPrints(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (const ViewPointRecord& r : makeRecords()) {
        texts.push_back(vyplat::wideToUtf8(r.ToXml()));
    }
    size_t printed = 0;
    for (auto _ : state) {
        for (const std::string& text : texts) {
            pugi::xml_document doc;
            doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration,
                            pugi::encoding_utf8);
            std::ostringstream out;
            doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
            printed += out.str().size();
        }
        benchmark::DoNotOptimize(printed);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_XmlLibraryParsesAndPrints)->Unit(benchmark::kMillisecond);

void BM_FloorParseAndNumberTexts(benchmark::State& state)
{
    std::vector<std::string> texts;
    std::vector<std::vector<double>> numbers;
    for (const ViewPointRecord& r : makeRecords()) {
        texts.push_back(vyplat::wideToUtf8(r.ToXml()));
        std::vector<double> v = {double(r.Pers),  r.Fd,   r.Nd,   r.Td,    r.Roff,
                                 r.Uoff,          r.Hext, r.Vext, r.Scale, double(r.Crpatv),
                                 double(r.Crpvbl)};
        auto add = [&v](const auto& p) { v.insert(v.end(), {p.x, p.y, p.z}); };
        add(r.Org), add(r.Vdir), add(r.Udir), add(r.Rdir), add(r.Crpmin), add(r.Crpmax);
        add(r.Secmin), add(r.Secmax), add(r.Secorg), add(r.Secxdir), add(r.Secydir), add(r.Seczdir);
        numbers.push_back(std::move(v));
    }
    double sum = 0.0;
    for (auto _ : state) {
        for (size_t i = 0; i < texts.size(); ++i) {
            pugi::xml_document doc;
            doc.load_buffer(texts[i].data(), texts[i].size(),
                            pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
            for (double value : numbers[i]) {
                char buffer[32];
                const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
                double back = 0.0;
                std::from_chars(buffer, end, back);
                sum += back;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
}
BENCHMARK(BM_FloorParseAndNumberTexts)->Unit(benchmark::kMillisecond);

} // namespace
