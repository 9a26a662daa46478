// Arbitrary bytes through the item-tree readers and builders. The first byte
// chooses the reader: 0 item-tree XML, 1 the geology tree JSON and the same
// bytes as a package's element-tree file, 2 the construction tree XML and
// the geology tree JSON of an object-database file (separated by a NUL).
// Whatever a builder gives is an item tree the program reads back; an item
// tree written from what was read reads back to the same text; a GUID
// replaced in the entity index serves one entity item at most.
#include "fuzz_support.h"
#include "orvista/EntityGuidIndex.h"
#include "orvista/ItemTreeXml.h"

#include <vyplat/Text.h>

using namespace orvista;
using vyfuzz::check;

namespace {

size_t countEntities(const std::vector<TreeItem>& items, const std::wstring& id)
{
    size_t n = 0;
    for (const TreeItem& item : items)
        n += (item.type == L"Entity" && item.id == id) + countEntities(item.children, id);
    return n;
}

// A built tree: the empty tree with a reason, or a tree that reads back.
std::vector<TreeItem> checkBuilt(const std::wstring& xml, const std::wstring* error)
{
    std::vector<TreeItem> items;
    check(ParseItemTree(xml, items));
    if (error && !error->empty())
        check(xml == vyplat::utf8ToWide(kEmptyItemTree));
    return items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vyfuzz::Scratch scratch("item_tree_fuzz");
    if (size == 0 || !scratch.ready())
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        std::vector<TreeItem> items;
        if (!ParseItemTree(vyplat::utf8ToWide(text), items))
            return 0;
        const std::wstring written = WriteItemTree(items, L"分类");
        std::vector<TreeItem> again;
        check(ParseItemTree(written, again));
        check(WriteItemTree(again, L"分类") == written);
        break;
    }
    case 1: {
        // "A" is indexed twice: the second entity took a new GUID, which the
        // tree may hand to one entity item of the text's id "A".
        EntityGuidIndex& index = EntityGuidIndex::Instance();
        index.Clear();
        std::wstring first = L"A", second = L"A";
        index.AddEntity(1, first);
        index.AddEntity(2, second);
        std::wstring error;
        const std::vector<TreeItem> geo = checkBuilt(BuildTreeFromGeoJson(text, &error), &error);
        check(countEntities(geo, second) <= 1);
        const std::string path = scratch.write(
            "ElementsTree.json", reinterpret_cast<const uint8_t*>(text.data()), text.size());
        if (!path.empty()) {
            error.clear();
            const std::vector<TreeItem> package =
                checkBuilt(BuildTreeFromVnpJson(vyplat::utf8ToWide(path), &error), &error);
            check(countEntities(package, second) + countEntities(geo, second) <= 1);
        }
        index.Clear();
        break;
    }
    default: {
        const size_t cut = text.find('\0');
        const std::string construct = text.substr(0, cut);
        const std::string json = cut == std::string::npos ? std::string() : text.substr(cut + 1);
        std::vector<TreeItem> items = checkBuilt(
            BuildDatabaseFileTree(L"模型", vyplat::utf8ToWide(construct), json), nullptr);
        check(items.size() == 1 && items[0].name == L"模型");
        break;
    }
    }
    return 0;
}
