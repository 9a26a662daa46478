// The windowless side of the cut-model and body colour dialogs.
#include "GeoCutChoices.h"

#include <charconv>
#include <pugixml.hpp>

#include "CDbGeoSlope.h"
#include "ColorScheme.h"
#include "QnDbEntity.h"
#include "ViewTreeData.h"
#include "VyDbEntity.h"
#include "VyDbOpen.h"
#include "vyplat/Text.h"

namespace geocut {

namespace {

// The items of type 2 in the branch, children before their parent.
void collectType2(ViewTreeItem* item, std::vector<ViewTreeItem*>& out)
{
    for (const auto& child : item->children)
        collectType2(child.get(), out);
    // An item without geo is kept, but its children have already been searched by the loop above.
    if (item->geo && item->geo->m_nType == 2)
        out.push_back(item);
}

CString trimmedRight(CString text)
{
    text.TrimRight();
    return text;
}

} // namespace

// Only the first top-level branch is searched for type 2 items. Any other top items stay as the
// XML gave them.
void LoadCutModelTree(CViewTreeData& tree, const CString& xml)
{
    tree.InsertTreeXml(xml);
    if (tree.topItems().empty())
        return;
    std::vector<ViewTreeItem*> doomed;
    collectType2(tree.topItems().front().get(), doomed);
    // Children are noted before their parents, so every noted item is still
    // in the tree when its turn comes.
    for (ViewTreeItem* item : doomed)
        tree.DeleteBranch(item);
}

// The result tells only whether the XML parsed. An entity that is not found or cannot be opened is
// passed over, and the answer is still true.
bool ShowModelEntities(const CString& nodeInfoXml,
                       const std::function<DbObjectId(const CString& guid)>& find)
{
    pugi::xml_document doc;
    const std::string text = vyplat::wideToUtf8(nodeInfoXml.GetString());
    if (!doc.load_string(text.c_str()))
        return false;
    std::vector<CString> ids;
    // Items are matched at any depth. One without an ID attribute yields an empty string, which
    // the loop below skips.
    for (const pugi::xpath_node& n : doc.select_nodes("//Item[@Type='Entity']"))
        ids.emplace_back(vyplat::utf8ToWide(n.node().attribute("ID").value()).c_str());
    // The entities are handled in reverse document order: A, B, C are shown as C, B, A.
    for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
        if (it->IsEmpty() || !find)
            continue;
        const DbObjectId id = find(*it);
        QnDbEntity* e = nullptr;
        if (id.isNull() || vydbOpenQnDbEntity(e, id, WqDb::kForWrite) != Ncad::eOk || !e)
            continue;
        e->setVisibility(WqDb::kVisible, 1);
        if (CDbGeoSlope* slope = CDbGeoSlope::cast(e))
            slope->SetColors(Chromaven::GetColourbarByIndex(17));
        e->close();
    }
    return true;
}

// Gives exactly one row per id, in the order given, so a row's index is also its body's index. A
// body whose colour cannot be read repeats the colour of the row before it: unreadable, 255,
// unreadable gives kFallbackColour, 255, 255.
std::vector<BodyColourRow> BodyColourRows(const std::vector<DbObjectId>& bodies)
{
    std::vector<BodyColourRow> rows;
    unsigned long previous = kFallbackColour;
    for (const DbObjectId& id : bodies) {
        BodyColourRow row;
        row.colour = previous;
        QnDbEntity* e = nullptr;
        if (!id.isNull() && vydbOpenQnDbEntity(e, id, WqDb::kForRead) == Ncad::eOk && e) {
            if (auto* v = VyDbEntity::cast(e)) {
                row.code = trimmedRight(v->GetEntNumber());
                row.name = trimmedRight(v->GetEntName());
                row.colour = v->GetEntColor();
            }
            e->close();
        }
        previous = row.colour;
        rows.push_back(row);
    }
    return rows;
}

// The lowest byte is written first and bits above the third byte are dropped, so 0x332211 becomes
// "17,34,51".
std::wstring ColourText(unsigned long colour)
{
    return std::to_wstring(colour & 0xFF) + L"," + std::to_wstring((colour >> 8) & 0xFF) + L"," +
           std::to_wstring((colour >> 16) & 0xFF);
}

// Reads back what ColourText writes: "1, 2, 3" gives 1 + 2 * 256 + 3 * 65536 = 197121. Blank
// pieces are not counted, so "1,,2,3" gives the same.
unsigned long ParseColourText(const std::wstring& text)
{
    std::vector<long> values;
    size_t start = 0;
    // With start equal to the size, the empty piece after a trailing comma is still looked at. The
    // next start is then size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(L',', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring piece = text.substr(start, end - start);
        const size_t first = piece.find_first_not_of(L" \t");
        if (first != std::wstring::npos) {
            piece = piece.substr(first, piece.find_last_not_of(L" \t") - first + 1);
            // Digits only (a sign allowed): the text is ASCII or nothing.
            std::string narrow;
            for (wchar_t c : piece)
                narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            long value = 0;
            const auto [ptr, ec] =
                std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
            // The number must fill the whole piece, so "12a" is refused, as is a value too large
            // for long.
            if (ec != std::errc() || ptr != narrow.data() + narrow.size())
                return kFallbackColour;
            values.push_back(value);
        }
        start = end + 1;
    }
    if (values.size() != 3)
        return kFallbackColour;
    return (static_cast<unsigned long>(values[0]) & 0xFF) |
           (static_cast<unsigned long>(values[1]) & 0xFF) << 8 |
           (static_cast<unsigned long>(values[2]) & 0xFF) << 16;
}

// The scheme repeats when it is shorter than the list: five colours with a scheme of two get 0, 1,
// 0, 1, 0. An empty scheme changes nothing, which also keeps the remainder below from dividing by
// zero.
void ApplyScheme(std::vector<unsigned long>& colours, const std::vector<unsigned long>& scheme)
{
    if (scheme.empty())
        return;
    for (size_t i = 0; i < colours.size(); ++i)
        colours[i] = scheme[i % scheme.size()];
}

} // namespace geocut
