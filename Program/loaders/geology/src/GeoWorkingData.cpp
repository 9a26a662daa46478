// What the geology load keeps in the working database besides entities:
// named texts in the named-objects dictionary and the map from rock grade
// to the colour of its rock-class bodies.
#include <algorithm>
#include <memory>

#include "GeoModelLoader.h"
#include "QnDbDictionary.h"
#include "QnDbXrecord.h"
#include "VyDbBlockTable.h"
#include "VyDbDatabase.h"
#include "VyDbEntity.h"
#include "VyDbLayerTable.h"
#include "resbuf.h"

namespace {

// The entry of a dictionary as the wanted class, opened in the mode; null
// when missing or of another class.
template <class T> T* entry(VyDbDictionary* dict, const CString& key, WqDb::OpenMode mode)
{
    QnDbObject* object = nullptr;
    if (!dict || dict->getAt(key.GetString(), object, mode) != Ncad::eOk || !object)
        return nullptr;
    T* typed = T::cast(object);
    if (!typed)
        object->close();
    return typed;
}

// The entry opened for write, added new when the key is free; null when
// the key holds another class or the entry cannot be added.
template <class T> T* entryOrNew(VyDbDictionary* dict, const CString& key)
{
    if (T* found = entry<T>(dict, key, WqDb::kForWrite))
        return found;
    if (dict->has(key.GetString()))
        return nullptr;
    auto* made = new T();
    DbObjectId id;
    if (dict->setAt(key.GetString(), made, id) == Ncad::eOk)
        return made;
    delete made;
    return nullptr;
}

} // namespace

CString GetNamedObjectText(VyDbDatabase* db, const CString& group, const CString& key)
{
    CString text;
    VyDbDictionary* named = nullptr;
    if (!db || db->getNamedObjectsDictionary(named, WqDb::kForRead) != Ncad::eOk || !named)
        return text;
    // Reading creates nothing: a group or key never written reads as "".
    if (VyDbDictionary* sub = entry<VyDbDictionary>(named, group, WqDb::kForRead)) {
        if (VyDbXrecord* record = entry<VyDbXrecord>(sub, key, WqDb::kForRead)) {
            resbuf* chain = nullptr;
            if (record->rbChain(chain) == Ncad::eOk && chain && chain->type == kResbufText &&
                chain->value.text)
                text = chain->value.text;
            record->close();
        }
        sub->close();
    }
    named->close();
    return text;
}

bool SetNamedObjectText(VyDbDatabase* db, const CString& text, const CString& group,
                        const CString& key)
{
    VyDbDictionary* named = nullptr;
    if (!db || db->getNamedObjectsDictionary(named, WqDb::kForWrite) != Ncad::eOk || !named)
        return false;
    bool ok = false;
    if (VyDbDictionary* sub = entryOrNew<VyDbDictionary>(named, group)) {
        if (VyDbXrecord* record = entryOrNew<VyDbXrecord>(sub, key)) {
            resbuf* chain = acutNewRb(kResbufText);
            const size_t n = static_cast<size_t>(text.GetLength());
            chain->value.text = new wchar_t[n + 1];
            std::copy(text.GetString(), text.GetString() + n, chain->value.text);
            chain->value.text[n] = L'\0';
            ok = record->setFromRbChain(*chain, db) == Ncad::eOk;
            acutRelRb(chain);
            record->close();
        }
        sub->close();
    }
    named->close();
    return ok;
}

void BuildRockGradeColorMap(VyDbDatabase* db, std::map<CString, unsigned long>& colors)
{
    colors.clear();
    VyDbLayerTable* table = nullptr;
    if (!db || db->getLayerTable(table, WqDb::kForRead) != Ncad::eOk || !table)
        return;
    DbObjectId layer;
    const bool found = table->getAt(GeoLayers::kRockClass, layer, false) == Ncad::eOk;
    table->close();
    if (!found || layer.isNull())
        return;
    VyDbBlockTableRecordIterator* raw = nullptr;
    if (db->newEntityIterator(raw, true, true) != Ncad::eOk || !raw)
        return;
    std::unique_ptr<VyDbBlockTableRecordIterator> it(raw);
    for (it->start(); !it->done(); it->step()) {
        QnDbEntity* object = nullptr;
        if (it->getEntity(object, WqDb::kForRead) != Ncad::eOk || !object)
            continue;
        VyDbEntity* e = VyDbEntity::cast(object);
        if (e && e->layerId() == layer) {
            std::vector<CString> groups;
            std::vector<std::vector<CString>> names, values;
            e->GetExtProperties(groups, names, values);
            // The first grade of each group counts; an earlier entity's
            // colour for a grade is kept.
            for (size_t g = 0; g < names.size() && g < values.size(); ++g)
                for (size_t k = 0; k < names[g].size() && k < values[g].size(); ++k)
                    if (names[g][k] == L"围岩等级" && !values[g][k].IsEmpty()) {
                        colors.emplace(values[g][k], e->GetEntColor());
                        break;
                    }
        }
        object->close();
    }
}
