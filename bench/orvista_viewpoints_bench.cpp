// 10^3 viewpoints, each written to its view record and read back from it
// (ViewPointRecord::ToXml, then FromXml into a record), against the XML
// library alone parsing the same 10^3 texts and printing them again. The
// goal: the records' round trip within 1.5 times the library's. Both sides
// work on the same texts in one run; compare their times per iteration.
#include <ViewPointRecord.h>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <vyplat/Text.h>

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

} // namespace
