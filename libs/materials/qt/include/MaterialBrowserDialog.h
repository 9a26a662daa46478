#pragma once
// The material browser window: the catalogue's materials filtered by
// category, subcategory and a search text, as rows or 96 x 96 thumbnails,
// with the chosen material's properties and a 128 x 128 preview; pictures
// are added into the library, materials renamed and deleted.
#include <QDialog>
#include <QImage>

#include <functional>
#include <map>

#include "MaterialBrowser.h"
#include "MatterelQtExport.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;
class QToolButton;

namespace Matterel {

class PictureProperty;
class SearchEdit;

// Stretches the source into a new image of the given size (the aspect
// ratio is not kept). 0 when the source holds no picture.
MATTERELQT_API int ScaleImage(const QImage& source, QImage& target, int height, int width);
// Loads a picture and writes it re-encoded by the destination's extension;
// false when nothing was written.
MATTERELQT_API bool CopyPicture(const std::wstring& from, const std::wstring& to);

class MATTERELQT_API MaterialBrowserDialog : public QDialog {
    Q_OBJECT
public:
    explicit MaterialBrowserDialog(MaterialBrowser& browser, QWidget* parent = nullptr);

    // Tests answer in place of the user.
    void SetQuestion(MaterialBrowser::Question ask) { m_ask = std::move(ask); }
    void SetWarning(std::function<void(const QString&, const QString&)> warn)
    {
        m_warn = std::move(warn);
    }

    // The material shown when OK was pressed.
    const Json::Value& Result() const { return m_result; }
    const std::string& CurrentId() const { return m_current; }

    Matterel::SearchEdit* SearchEdit() const { return m_search; }
    QTableWidget* List() const { return m_list; }
    QListWidget* Icons() const { return m_icons; }
    QLineEdit* NameEdit() const { return m_name; }
    QLabel* Preview() const { return m_preview; }
    PictureProperty* PictureField() const { return m_picture; }
    PictureProperty* TextureField() const { return m_texture; }
    QToolButton* CategoryButton() const { return m_category; }
    QToolButton* SubcategoryButton() const { return m_subcategory; }

    void ChooseCategory(int id);
    void ChooseSubcategory(int id);
    void SetViewStyle(int style);
    void SetImageType(int type);
    void AddPictures(const std::vector<std::wstring>& paths);
    void DeleteCurrent();
    void ShowRow(int row);
    void FillList();
    int RowCount() const;

    void accept() override;
    void reject() override;

private:
    void BuildMenus();
    QImage Thumbnail(const std::wstring& picture);

    MaterialBrowser& m_browser;
    MaterialBrowser::Question m_ask;
    std::function<void(const QString&, const QString&)> m_warn;
    std::vector<MaterialRow> m_rows;
    std::string m_current;
    Json::Value m_result;
    std::map<std::wstring, QImage> m_thumbnails;
    Matterel::SearchEdit* m_search;
    QToolButton* m_category;
    QToolButton* m_subcategory;
    QTableWidget* m_list;
    QListWidget* m_icons;
    QLabel* m_id;
    QLineEdit* m_name;
    QFormLayout* m_form;
    PictureProperty* m_picture;
    PictureProperty* m_texture;
    QLabel* m_preview;
};

} // namespace Matterel

// Shows the browser over the process catalogue; on OK with a material
// chosen, `material` becomes a copy of it. Always 1.
MATTERELQT_API int GetSelectMaterial(Json::Value& material);
