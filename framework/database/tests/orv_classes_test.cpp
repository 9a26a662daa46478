#include <gtest/gtest.h>

#include "QnDbObjectReactor.h"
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

// One row of the tables below: a class, the parent it registers under and
// whether it can be created by name.
struct ClassCase {
    const wchar_t* name;
    const wchar_t* parent;
    bool creatable;
};

class OrvandelixClasses : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vyrxSysRegistry()->at(L"ClassDictionary"))
            vyRxClassInitialize();
        vydbRxInitObjectModel();
    }
};

// The descriptor registered under the case's name, checked to hang under the
// case's parent; null (with a failure) when it does not.
VyRxClass* registeredUnderParent(const ClassCase& c)
{
    VyRxClass* cls = registered(c.name);
    EXPECT_NE(cls, nullptr);
    if (!cls)
        return nullptr;
    EXPECT_NE(cls->parent(), nullptr);
    if (!cls->parent())
        return nullptr;
    EXPECT_STREQ(cls->parent()->name(), c.parent);
    return cls;
}
} // namespace

// One call registers every class of the object model with its parent, so a
// reader can create any of them by name.
TEST_F(OrvandelixClasses, ObjectModelRegistersEveryClassWithItsParent)
{
    const ClassCase cases[] = {
        {L"WqLogger", L"VyRxObject", true},
        {L"QnGiDrawable", L"VyRxObject", false},
        {L"QnDbObject", L"QnGiDrawable", false},
        {L"QnDbEntity", L"QnDbObject", false},
        {L"VyDbEntity", L"QnDbEntity", false},
        {L"VyDbGouJian", L"VyDbEntity", false},
        {L"VyShapeSymbol", L"VyDbEntity", false},
        {L"VyDbLayerTableRecord", L"VyDbSymbolTableRecord", true},
        {L"VyDbBlockTableRecord", L"VyDbSymbolTableRecord", true},
        {L"VyDbBlockReference", L"QnDbEntity", false},
        {L"VyDbMaterialTextureTable", L"VyDbSymbolTable", true},
        {L"VyDbMaterialTextureTableRecord", L"VyDbSymbolTableRecord", true},
        {L"VyDbTextureTable", L"VyDbSymbolTable", true},
        {L"VyDbTextureTableRecord", L"VyDbSymbolTableRecord", true},
        {L"QnDbFiler", L"VyRxObject", false},
        {L"QnDbFileMemFiler", L"QnDbFiler", true},
        {L"QnDbStreamFiler", L"QnDbFiler", true},
        {L"QnDbVybFiler", L"QnDbFiler", true},
        {L"VyDbDictionary", L"QnDbObject", true},
        {L"VyDbXrecord", L"QnDbObject", true},
        {L"VyDbImpDictionaryIterator", L"VyDbDictionaryIterator", false},
        {L"QnGiWorldDraw", L"QnGiCommonDraw", false},
        {L"QnGiWorldGeometry", L"QnGiGeometry", false},
        {L"QnGiNonEntityTraits", L"QnGiDrawableTraits", true},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(vyplat::wideToUtf8(c.name));
        VyRxClass* cls = registeredUnderParent(c);
        if (!cls)
            continue;
        VyRxObject* obj = nullptr;
        EXPECT_EQ(WqNewObject(obj, c.name), c.creatable ? 0 : 1);
        EXPECT_EQ(obj != nullptr, c.creatable);
        if (obj) {
            EXPECT_TRUE(obj->isKindOf(cls));
            delete obj;
        }
    }
}

// Registration values of the object model's own classes: the abstract ones
// with zeros, the creatable ones with versions 29 and 6, flags 3071, their
// own name and an owner name of two double quotes. The database class and
// the texture unit are left to whoever wants them: start-up does not
// register them.
TEST_F(OrvandelixClasses, RegistrationValuesOfTheObjectModel)
{
    const ClassCase cases[] = {
        {L"QnGiDrawable", L"VyRxObject", false},
        {L"QnDbObject", L"QnGiDrawable", false},
        {L"QnDbEntity", L"QnDbObject", false},
        {L"VyDbEntity", L"QnDbEntity", false},
        {L"VyDbGouJian", L"VyDbEntity", false},
        {L"VyShapeSymbol", L"VyDbEntity", false},
        {L"VyDbSymbolTable", L"QnDbObject", false},
        {L"VyDbSymbolTableRecord", L"QnDbObject", false},
        {L"VyDbBlockReference", L"QnDbEntity", false},
        {L"VyDbLayerTable", L"VyDbSymbolTable", true},
        {L"VyDbLayerTableRecord", L"VyDbSymbolTableRecord", true},
        {L"VyDbBlockTable", L"VyDbSymbolTable", true},
        {L"VyDbBlockTableRecord", L"VyDbSymbolTableRecord", true},
        {L"VyDbMaterialTextureTable", L"VyDbSymbolTable", true},
        {L"VyDbMaterialTextureTableRecord", L"VyDbSymbolTableRecord", true},
        {L"VyDbTextureTable", L"VyDbSymbolTable", true},
        {L"VyDbTextureTableRecord", L"VyDbSymbolTableRecord", true},
        {L"VyDbDatabaseReactor", L"VyRxObject", true},
        {L"QnDbObjectReactor", L"VyRxObject", true},
        {L"QnDbEntityReactor", L"QnDbObjectReactor", true},
        {L"VyEditorReactor", L"VyRxEventReactor", true},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(vyplat::wideToUtf8(c.name));
        VyRxClass* cls = registeredUnderParent(c);
        if (!cls)
            continue;
        int32_t version = -1;
        int32_t maintenance = -1;
        cls->getClassVersion(version, maintenance);
        EXPECT_EQ(version, c.creatable ? 29 : 0);
        EXPECT_EQ(maintenance, c.creatable ? 6 : 0);
        EXPECT_EQ(cls->flags(), c.creatable ? 3071u : 0u);
        if (c.creatable) {
            EXPECT_STREQ(cls->registrationName(), c.name);
            EXPECT_STREQ(cls->ownerName(), L"\"\"");
        }
    }

    VyRxObject* made = nullptr;
    ASSERT_EQ(WqNewObject(made, L"QnDbEntityReactor"), 0);
    EXPECT_NE(QnDbObjectReactor::cast(made), nullptr);
    delete made;

    EXPECT_EQ(registered(L"VyDbDatabase"), nullptr);
    EXPECT_EQ(registered(L"QnDbTextureUnit"), nullptr);
}
