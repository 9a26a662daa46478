// 10^3 viewpoints, each written to its view record and read back from it
// (ViewPointRecord::ToXml, then FromXml into a record), against the XML
// library alone parsing the same 10^3 texts and printing them again. The
// goal: the records' round trip within 1.5 times the library's.
//
// A third side is the floor of a round trip through the library: the library
// parses each text and prints it (as the peer does), and the work the record
// form asks for beyond that is done the plainest fast way: each of the
// record's 48 numbers is
// turned into text (the 44 doubles as 15 significant digits and the 4
// integers the record writes, std::to_chars) and read back from text (the
// 41 doubles through std::from_chars, the 7 whole numbers the record reads
// through the integer parse as integers); and the record's own XML text is
// compared with the template (one memcmp of two texts of equal length), as
// the record's XML may have been changed by its owner. A record reads the
// texts records write without the library, so its round trip may cost less.
//
// One benchmark times the sides in turns (the order reversed every other
// repetition, everything once untimed first) and checks their results
// against each other: the peer and the floor print the text the record
// wrote, and the floor's numbers read back are the record's. A fourth side
// is the peer printing through a string stream, as it did in earlier runs; a
// fifth the floor's work beyond the library alone (beyond_ms).
//
// Counters: ours_ms, peer_ms, floor_ms (medians), ours_peer, floor_peer,
// ours_floor (_min: the sides' best times; _median: median of the ratios per
// repetition). VIEWPOINTS_BENCH_REPS sets the repetitions (9). Under
// callgrind, --toggle-collect=*oursPass* (peerPass, floorPass) counts one
// side alone (floorPass: the floor and the work beyond the library); each
// runs reps + 1 times.
#include <ViewPointRecord.h>

#include "bench_pairs.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>
#include <vyplat/Text.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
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

// A record's numbers in the order the record writes them: the doubles as
// written (the whole-number fields Td, Roff and Uoff among them, which are
// read back through the integer parse), then the integers.
struct Numbers {
    std::vector<double> doubles; // 44
    std::vector<bool> readWhole; // per double: read back as an integer
    std::vector<int> ints;       // 4: type, Pers, Crpatv, Crpvbl
};

Numbers numbersOf(const ViewPointRecord& r)
{
    Numbers n;
    auto one = [&n](double v, bool whole = false) {
        n.doubles.push_back(v);
        n.readWhole.push_back(whole);
    };
    auto xyz = [&one](const auto& p) { one(p.x), one(p.y), one(p.z); };
    one(r.Fd), one(r.Nd), one(r.Td, true), one(r.Roff, true), one(r.Uoff, true);
    one(r.Hext), one(r.Vext);
    xyz(r.Org), xyz(r.Vdir), xyz(r.Udir), xyz(r.Rdir);
    one(r.Scale);
    xyz(r.Crpmin), xyz(r.Crpmax), xyz(r.Secmin), xyz(r.Secmax), xyz(r.Secorg);
    xyz(r.Secxdir), xyz(r.Secydir), xyz(r.Seczdir);
    n.ints = {r.type, r.Pers, r.Crpatv, r.Crpvbl};
    return n;
}

struct Data {
    std::vector<ViewPointRecord> records = makeRecords();
    std::vector<std::string> texts; // each record's XML text, UTF-8
    std::vector<Numbers> numbers;
    std::wstring templateText = ViewPointRecord::Template();

    Data()
    {
        for (const ViewPointRecord& r : records) {
            texts.push_back(vyplat::wideToUtf8(r.ToXml()));
            numbers.push_back(numbersOf(r));
        }
    }
};

struct StringWriter : pugi::xml_writer {
    std::string* text = nullptr;
    void write(const void* data, size_t size) override
    {
        text->append(static_cast<const char*>(data), size);
    }
};

// The library parsing one text and printing it into `printed`.
void parseAndPrint(const std::string& text, std::string& printed)
{
    pugi::xml_document doc;
    doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_declaration,
                    pugi::encoding_utf8);
    StringWriter out;
    printed.clear();
    out.text = &printed;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
}

// Ours: each record written and read back into its own record.
__attribute__((noinline)) void oursPass(const Data& data, std::vector<ViewPointRecord>& back,
                                        std::vector<std::wstring>& written)
{
    for (size_t i = 0; i < data.records.size(); ++i) {
        written[i] = data.records[i].ToXml();
        back[i].FromXml(written[i]);
    }
}

__attribute__((noinline)) void peerPass(const Data& data, std::vector<std::string>& printed)
{
    for (size_t i = 0; i < data.texts.size(); ++i)
        parseAndPrint(data.texts[i], printed[i]);
}

// The peer as earlier runs timed it: printing through a string stream.
__attribute__((noinline)) void peerStreamPass(const Data& data, std::vector<std::string>& printed)
{
    for (size_t i = 0; i < data.texts.size(); ++i) {
        pugi::xml_document doc;
        doc.load_buffer(data.texts[i].data(), data.texts[i].size(),
                        pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
        printed[i] = out.str();
    }
}

// The floor's numbers read back, per record: the doubles, whole ones as
// integers, then the integers.
struct FloorBack {
    std::vector<double> doubles;
    std::vector<int> ints;
};

// The floor; without the library, only the work beyond it (the numbers and
// the comparison with the template).
__attribute__((noinline)) void floorPass(const Data& data, const std::vector<std::wstring>& xmls,
                                         std::vector<std::string>& printed,
                                         std::vector<FloorBack>& back, size_t& sameTemplate,
                                         bool withLibrary = true)
{
    const std::wstring& tmpl = data.templateText;
    for (size_t i = 0; i < data.texts.size(); ++i) {
        const std::wstring& xml = xmls[i];
        sameTemplate += xml.size() == tmpl.size() &&
                        std::memcmp(xml.data(), tmpl.data(), tmpl.size() * sizeof(wchar_t)) == 0;
        if (withLibrary)
            parseAndPrint(data.texts[i], printed[i]);
        const Numbers& n = data.numbers[i];
        FloorBack& b = back[i];
        for (size_t k = 0; k < n.doubles.size(); ++k) {
            char buffer[32];
            char* const end = std::to_chars(buffer, buffer + sizeof buffer, n.doubles[k],
                                            std::chars_format::general, 15)
                                  .ptr;
            if (n.readWhole[k]) {
                int whole = 0;
                std::from_chars(buffer + (buffer[0] == '+'), end, whole);
                b.doubles[k] = whole;
            } else {
                std::from_chars(buffer, end, b.doubles[k]);
            }
        }
        for (size_t k = 0; k < n.ints.size(); ++k) {
            char buffer[16];
            char* const end = std::to_chars(buffer, buffer + sizeof buffer, n.ints[k]).ptr;
            std::from_chars(buffer, end, b.ints[k]);
        }
    }
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void checkResults(const Data& data, const std::vector<std::wstring>& written,
                  const std::vector<ViewPointRecord>& back, const std::vector<std::string>& peer,
                  const std::vector<std::string>& peerStream,
                  const std::vector<std::string>& floorPrinted,
                  const std::vector<FloorBack>& floorBack, size_t sameTemplate)
{
    if (sameTemplate != data.records.size())
        vybench::failLoudly("the floor found records whose XML is not the template");
    for (size_t i = 0; i < data.records.size(); ++i) {
        const std::string mine = vyplat::wideToUtf8(written[i]);
        if (mine != data.texts[i] || peer[i] != mine || peerStream[i] != mine ||
            floorPrinted[i] != mine)
            vybench::failLoudly("record " + std::to_string(i) +
                                ": the texts printed differ from the record's");
        const Numbers got = numbersOf(back[i]);
        const FloorBack& f = floorBack[i];
        for (size_t k = 0; k < got.doubles.size(); ++k)
            if (!sameBits(got.doubles[k], f.doubles[k]))
                vybench::failLoudly("record " + std::to_string(i) + ": number " +
                                    std::to_string(k) + " read back differs from the floor's");
        if (got.ints != f.ints || back[i].name != data.records[i].name ||
            back[i].id != data.records[i].id)
            vybench::failLoudly("record " + std::to_string(i) +
                                ": its identity or integers read back differ");
    }
}

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_ViewpointXmlAgainstLibraryAndFloor(benchmark::State& state)
{
    int reps = 9;
    if (const char* text = std::getenv("VIEWPOINTS_BENCH_REPS"))
        reps = std::max(1, std::atoi(text));
    const Data data;
    const size_t n = data.records.size();
    std::vector<ViewPointRecord> back(n);
    std::vector<std::wstring> written(n);
    std::vector<std::string> peer(n), peerStream(n), floorPrinted(n);
    std::vector<FloorBack> floorBack(n);
    for (size_t i = 0; i < n; ++i) {
        floorBack[i].doubles.resize(data.numbers[i].doubles.size());
        floorBack[i].ints.resize(data.numbers[i].ints.size());
    }
    std::vector<std::wstring> xmls;
    for (const ViewPointRecord& r : data.records)
        xmls.push_back(r.xml);

    struct Times {
        double ours = 0, peer = 0, peerStream = 0, floor = 0, beyond = 0;
    };
    size_t sameTemplate = 0;
    using Side = std::function<void(Times&)>;
    // A side: one pass timed into its slot of the repetition's times.
    auto timedSide = [](double Times::*slot, std::function<void()> pass) {
        return Side([slot, pass](Times& t) {
            const auto t0 = Clock::now();
            pass();
            t.*slot = since(t0);
        });
    };
    const std::vector<Side> sides = {
        timedSide(&Times::ours, [&] { oursPass(data, back, written); }),
        timedSide(&Times::peer, [&] { peerPass(data, peer); }),
        timedSide(&Times::floor,
                  [&] {
                      sameTemplate = 0;
                      floorPass(data, xmls, floorPrinted, floorBack, sameTemplate);
                  }),
        timedSide(&Times::peerStream, [&] { peerStreamPass(data, peerStream); }),
        timedSide(&Times::beyond, [&] {
            sameTemplate = 0;
            floorPass(data, xmls, floorPrinted, floorBack, sameTemplate, false);
        })};
    {
        Times warm;
        for (const Side& side : sides)
            side(warm);
        checkResults(data, written, back, peer, peerStream, floorPrinted, floorBack, sameTemplate);
    }
    // VIEWPOINTS_BENCH_ONLY=<0..4> repeats one side alone (ours, peer,
    // floor, peer through a stream, the floor beyond the library), for profilers that count a whole
    // run; its ratios then mean nothing, and its results are checked once, above.
    std::vector<Side> timed = sides;
    if (const char* only = std::getenv("VIEWPOINTS_BENCH_ONLY")) {
        const size_t k = static_cast<size_t>(std::atoi(only));
        timed = {sides.at(k)};
    }
    vybench::Pairs oursPeer, floorPeer, oursFloor, oursStream, beyondPeer;
    for (auto _ : state) {
        for (int rep = 0; rep < reps; ++rep) {
            Times t;
            vybench::runInTurns(timed, rep, t);
            if (timed.size() == sides.size())
                checkResults(data, written, back, peer, peerStream, floorPrinted, floorBack,
                             sameTemplate);
            oursPeer.add(t.ours, t.peer);
            floorPeer.add(t.floor, t.peer);
            oursFloor.add(t.ours, t.floor);
            oursStream.add(t.ours, t.peerStream);
            beyondPeer.add(t.beyond, t.peer);
        }
    }
    oursPeer.report(state, "ours", "peer", "ours_peer");
    floorPeer.report(state, "floor", "peer", "floor_peer");
    oursFloor.report(state, "ours", "floor", "ours_floor");
    oursStream.report(state, "ours", "peer_stream", "ours_peer_stream");
    beyondPeer.report(state, "beyond", "peer", "beyond_peer");
    state.SetItemsProcessed(state.iterations() * reps * kRecords);
}
VY_PAIRED_BENCHMARK(
    BM_ViewpointXmlAgainstLibraryAndFloor, ->Unit(benchmark::kMillisecond)->Iterations(1));

} // namespace
