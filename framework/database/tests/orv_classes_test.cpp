#include <gtest/gtest.h>

#include "VyDbOpen.h"
#include "vyplat/Text.h"
#include "VyRxClass.h"
#include "VyRxDictionary.h"
#include "VyRxObject.h"

namespace {
VyRxClass* registered(const wchar_t* name)
{
    VyRxDictionary* classes = VyRxDictionary::cast(vyrxSysRegistry()->at(L"ClassDictionary"));
    return classes ? VyRxClass::cast(classes->at(name)) : nullptr;
}
} // namespace

// One call registers every class of the object model with its parent, so a
// reader can create any of them by name.
TEST(OrvandelixClasses, ObjectModelRegistersEveryClassWithItsParent)
{
    if (!vyrxSysRegistry()->at(L"ClassDictionary"))
        vyRxClassInitialize();
    vydbRxInitObjectModel();

    struct Case {
        const wchar_t* name;
        const wchar_t* parent;
        bool creatable;
    } cases[] = {
        {L"QnGiDrawable", L"VyRxObject", false},
        {L"QnDbObject", L"QnGiDrawable", false},
        {L"QnDbEntity", L"QnDbObject", false},
        {L"VyDbLayerTableRecord", L"VyDbSymbolTableRecord", true},
        {L"VyDbBlockTableRecord", L"VyDbSymbolTableRecord", true},
        {L"VyDbBlockReference", L"QnDbEntity", false},
        {L"QnDbFiler", L"VyRxObject", false},
        {L"QnDbFileMemFiler", L"QnDbFiler", true},
        {L"QnDbStreamFiler", L"QnDbFiler", true},
        {L"VyDbDictionary", L"QnDbObject", true},
        {L"VyDbXrecord", L"QnDbObject", true},
        {L"VyDbImpDictionaryIterator", L"VyDbDictionaryIterator", false},
        {L"QnGiWorldDraw", L"QnGiCommonDraw", false},
        {L"QnGiWorldGeometry", L"QnGiGeometry", false},
        {L"QnGiNonEntityTraits", L"QnGiDrawableTraits", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(vyplat::wideToUtf8(c.name));
        VyRxClass* cls = registered(c.name);
        ASSERT_NE(cls, nullptr);
        ASSERT_NE(cls->parent(), nullptr);
        EXPECT_STREQ(cls->parent()->name(), c.parent);
        VyRxObject* obj = nullptr;
        EXPECT_EQ(WqNewObject(obj, c.name), c.creatable ? 0 : 1);
        EXPECT_EQ(obj != nullptr, c.creatable);
        if (obj) {
            EXPECT_TRUE(obj->isKindOf(cls));
            delete obj;
        }
    }
}
