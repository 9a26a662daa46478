#pragma once
// What the material browser does, without its window: the category and
// subcategory menus, the filtered list, adding pictures to the library,
// renaming and deleting materials, and the browser's settings file. The
// window layer shows these and asks the user through the hooks given.
#include <functional>
#include <string>
#include <vector>

#include "MaterialCatalogue.h"
#include "MatterelExport.h"

namespace Matterel {

// The menu text that stands for "every category" or "every subcategory".
MATTEREL_API extern const wchar_t* const kAllItems; // "<所有>"

// Menu command ids, as the settings file keeps them.
enum MaterialMenuId : int {
    kCategoryAll = 37120,
    kCategoryGeneral = 37121,
    kCategoryGeology = 37122,
    kCategoryFirstOther = 37374, // counts down
    kSubcategoryAll = 37123,
    kSubcategoryFirst = 37294, // counts down
};

struct MaterialMenuItem {
    int id;
    std::wstring text;
};

struct MaterialRow {
    std::string id; // the material's key
    std::wstring name, category, subcategory, display;
};

class MATTEREL_API MaterialBrowser {
public:
    // Answers true for Yes.
    using Question = std::function<bool(const std::wstring& text, const std::wstring& caption)>;
    // Copies a picture, re-encoded by the destination's extension; false
    // when nothing was written.
    using PictureCopier = std::function<bool(const std::wstring& from, const std::wstring& to)>;

    explicit MaterialBrowser(MaterialCatalogue& catalogue);

    MaterialCatalogue& Catalogue() { return m_catalogue; }

    // "<所有>", "通用", "地质", then the other categories of three-part
    // names in key order.
    std::vector<MaterialMenuItem> CategoryMenu() const;
    // "<所有>", then the subcategories of the chosen category.
    std::vector<MaterialMenuItem> SubcategoryMenu() const;
    // Choosing a category resets the subcategory to "<所有>"; an id the
    // menu does not hold changes nothing (false).
    bool ChooseCategory(int id);
    bool ChooseSubcategory(int id);
    int CategoryId() const { return m_categoryId; }
    int SubcategoryId() const { return m_subcategoryId; }
    const std::wstring& Category() const { return m_category; }
    const std::wstring& Subcategory() const { return m_subcategory; }

    void SetSearchText(const std::wstring& text) { m_search = text; }
    const std::wstring& SearchText() const { return m_search; }

    // The listed materials in key order: three-part names that begin with
    // the chosen category (and subcategory) and contain the search text
    // (case-sensitive).
    std::vector<MaterialRow> Rows() const;

    // Copies each existing picture into the current picture folder, named
    // "category.subcategory.file" when its stem is no three-part name, and
    // adds a material for each. Pictures whose name is taken are asked
    // about once, all together; Yes copies them over the old ones and adds
    // no material. Saves the catalogue. Answers the destinations written.
    std::vector<std::wstring> AddPictures(const std::vector<std::wstring>& sources,
                                          const Question& ask, const PictureCopier& copy);
    // Gives the material a new name; false when there is no such material.
    bool Rename(const std::string& id, const std::wstring& name);
    // The colour as "r,g,b" of a COLORREF 0x00BBGGRR.
    bool SetColour(const std::string& id, unsigned long colour);
    // A new picture name (trailing blanks dropped): the same name changes
    // nothing (false); an empty one becomes "默认贴图.jpg"; with textures
    // shown the texture's name is stored.
    bool SetPicture(const std::string& id, const std::wstring& picture);
    // Removes the material (its picture too when no other uses it) and saves.
    bool Delete(const std::string& id);

    // Settings file "2.0/QnMaterialUI.ini", section "PARA".
    void LoadSettings();
    bool SaveSettings() const;
    int ViewStyle() const { return m_viewStyle; }
    void SetViewStyle(int style) { m_viewStyle = style == 1 ? 1 : 0; }
    int CurrentIndex() const { return m_currentIndex; }
    void SetCurrentIndex(int index) { m_currentIndex = index; }
    // The row a stored index selects: 0 when it is -1 or past the rows.
    int ClampedIndex(int rowCount) const;

private:
    MaterialCatalogue& m_catalogue;
    int m_categoryId = kCategoryAll;
    int m_subcategoryId = kSubcategoryAll;
    std::wstring m_category = kAllItems;
    std::wstring m_subcategory = kAllItems;
    std::wstring m_search;
    int m_viewStyle = 0;
    int m_currentIndex = -1;
};

} // namespace Matterel
