// The material catalogue of 10^4 materials (GBK, Chinese names over a few
// dozen categories): loaded through the library (decoding, parsing) and
// filtered by category and search text, against a plain jsoncpp parse of the
// same bytes. The goal is a ratio of at most 1.5 between the two.
//
// Thumbnails: 10^3 pictures of 256 x 192 pixels loaded and scaled to
// 96 x 96, reported as pictures per second.
//
// The files are written once below the user's temporary folder.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>

#include <cstdio>
#include <memory>
#include <string>

#include "MaterialBrowser.h"
#include "MaterialBrowserDialog.h"
#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace {

// Every benchmark here starts with this, so whichever runs first, alone or not, finds the folders
// and the catalogue file in place. The returned path ends in a slash, and callers append relative
// names directly.
const std::wstring& root()
{
    // The initialiser of a function-local static runs once per process, so later calls only return
    // the stored path.
    static const std::wstring folder = [] {
        const std::wstring r = vyplat::tempFolder() + L"matterel-bench/Materials/";
        vyplat::makeFolderPath(r + L"2.0");
        vyplat::makeFolderPath(r + L"Photo/1/Mats");
        const std::wstring file = r + L"2.0/QnPhysicalMaterial.json";
        // An existing file is kept as it is, so a change to the generator below shows only after
        // the old file is deleted.
        if (vyplat::pathKind(file) != vyplat::PathKind::File) {
            const wchar_t* categories[] = {L"通用", L"地质", L"建筑", L"装饰", L"道路", L"桥梁"};
            std::wstring text = L"{\r\n";
            for (int i = 0; i < 10000; ++i) {
                wchar_t id[64], item[512];
                // The unsigned product wraps modulo 2^32, and the odd multiplier keeps it distinct
                // for each i while scattering the keys. For i = 1 the id is
                // 9E3779B1-0000-4000-8000-000000000001.
                std::swprintf(id, 64, L"%08X-0000-4000-8000-%012X", i * 2654435761u, i);
                // Entry 41 gets category 41 % 6 = 5 (桥梁), subcategory 41 % 37 = 4 and colour
                // 41,31,21. The comma is dropped after entry 9999, since strict JSON allows none
                // before the closing brace.
                std::swprintf(item, 512,
                              L"   \"%ls\" : {\r\n      \"ID\" : \"%ls\",\r\n      \"名称\" : "
                              L"\"%ls.子类%d.材质%d\",\r\n"
                              L"      \"贴图\" : \"%ls.子类%d.材质%d.jpg\",\r\n      \"颜色\" : "
                              L"\"%d,%d,%d\"\r\n   }%ls\r\n",
                              id, id, categories[i % 6], i % 37, i, categories[i % 6], i % 37, i,
                              i % 256, (i * 7) % 256, (i * 13) % 256, i + 1 < 10000 ? L"," : L"");
                text += item;
            }
            text += L"}\r\n";
            vyplat::writeFileAtomically(file, vyplat::wideToAnsi(text));
        }
        return r;
    }();
    return folder;
}

std::string fileBytes(const std::wstring& path)
{
    std::string bytes;
    FILE* f = std::fopen(vyplat::toFsPath(path).c_str(), "rb");
    char buf[65536];
    size_t n;
    // The null test comes first, so a file that can't be opened gives an empty string. Only the n
    // bytes just read are appended, which handles the short last block.
    while (f && (n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    if (f)
        std::fclose(f);
    return bytes;
}

void BM_CatalogueLoadAndFilter(benchmark::State& state)
{
    // Called before the loop so that generating the file is never timed.
    const std::wstring r = root();
    size_t rows = 0;
    for (auto _ : state) {
        // A new catalogue for each iteration makes every pass pay for a full load, with nothing
        // kept from the last one.
        Matterel::MaterialCatalogue catalogue(r);
        if (catalogue.Load() != Matterel::CatalogueStatus::eOk)
            state.SkipWithError("catalogue did not load");
        Matterel::MaterialBrowser browser(catalogue);
        browser.ChooseCategory(Matterel::kCategoryGeneral);
        browser.SetSearchText(L"材质1");
        rows = browser.Rows().size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_CatalogueLoadAndFilter)->Unit(benchmark::kMillisecond);

// The plain side: the file read and parsed by jsoncpp, nothing else.
void BM_PlainJsoncppParse(benchmark::State& state)
{
    const std::wstring path = root() + L"2.0/QnPhysicalMaterial.json";
    for (auto _ : state) {
        // Reading inside the loop counts the file access in the plain side's time. The bytes go to
        // the parser undecoded.
        const std::string bytes = fileBytes(path);
        Json::CharReaderBuilder builder;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        Json::Value value;
        std::string errors;
        if (!reader->parse(bytes.data(), bytes.data() + bytes.size(), &value, &errors))
            state.SkipWithError("plain parse failed");
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_PlainJsoncppParse)->Unit(benchmark::kMillisecond);

void BM_Thumbnails(benchmark::State& state)
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    // The library may call this function several times while it settles the iteration count, and a
    // process may hold only one application object.
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    const int count = static_cast<int>(state.range(0));
    const std::wstring photos = root() + L"Photo/1/Mats/";
    std::vector<QString> files;
    for (int i = 0; i < count; ++i) {
        const std::wstring path = photos + L"thumb" + std::to_wstring(i) + L".jpg";
        const QString q = QString::fromStdString(vyplat::toFsPath(path));
        // Missing pictures are created here, before the timed loop. Picture 100 is filled with
        // colour 100,44,188.
        if (vyplat::pathKind(path) != vyplat::PathKind::File) {
            QImage image(256, 192, QImage::Format_RGB32);
            image.fill(QColor(i % 256, (i * 3) % 256, (i * 7) % 256));
            image.save(q, "JPG");
        }
        files.push_back(q);
    }
    for (auto _ : state)
        for (const QString& f : files) {
            QImage scaled;
            // Building the QImage from the path decodes the JPEG, so decoding is timed along with
            // scaling.
            if (!Matterel::ScaleImage(QImage(f), scaled, 96, 96))
                state.SkipWithError("picture did not load");
            benchmark::DoNotOptimize(scaled);
        }
    // One iteration handles all the pictures, hence the product: 3 iterations of 1000 give 3000,
    // which kIsRate divides by the elapsed time.
    state.counters["pictures/s"] = benchmark::Counter(
        static_cast<double>(count) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Thumbnails)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace
