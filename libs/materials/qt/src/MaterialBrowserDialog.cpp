/*
 * Builds the window in which a user browses, filters, adds, renames, deletes and finally picks a
 * material. The dialog holds widgets and a copy of the current rows, while the filters, the view
 * style and the remembered row live in the MaterialBrowser it is given. User actions change that
 * browser first and then go through FillList, which fetches the rows again, fills the visible view
 * and hands the remembered row to ShowRow. ShowRow sets the current id and the result that accept
 * later checks and returns. GetSelectMaterial wraps this in a modal call around one browser object
 * that outlives the dialogs.
 */
#include "MaterialBrowserDialog.h"

#include <QAction>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "LibraryControls.h"
#include "vyplat/Folders.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace Matterel {
namespace {

QString qs(const std::wstring& s) { return QString::fromStdWString(s); }
QString qpath(const std::wstring& s) { return QString::fromStdString(vyplat::toFsPath(s)); }
const char kName[] = "名称";
const char kPicture[] = "贴图";

} // namespace

// Stretches without keeping proportions, so a 400 by 100 source asked for at 128, 128 becomes a
// full square. Height comes before width in the parameters, the reverse of QImage::scaled. An
// empty source or a size of zero or less returns 0 and leaves the target as it was.
int ScaleImage(const QImage& source, QImage& target, int height, int width)
{
    if (source.isNull() || height <= 0 || width <= 0)
        return 0;
    target = source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return target.isNull() ? 0 : 1;
}

// Decodes and saves the picture again instead of copying bytes, so a file that is no image is
// refused and the result has the format of the target's extension.
bool CopyPicture(const std::wstring& from, const std::wstring& to)
{
    QImage image(qpath(from));
    if (image.isNull())
        return false;
    // The format has to be passed by hand: for a target of oak.jpg the file being written is
    // oak.jpg.part, whose ending tells QImage nothing useful.
    const QString ext = qs(GetFileExtension(to)).toLower();
    // Written through a temporary name, so a failed save leaves no half file.
    const std::wstring temp = to + L".part";
    if (ext.isEmpty() || !image.save(qpath(temp), ext.toLatin1().constData())) {
        vyplat::removeFile(temp);
        return false;
    }
    // The final name appears with this rename, after the whole picture has been written.
    return vyplat::renamePath(temp, to);
}

// Creates the widgets, connects them, then restores the saved state. The restoring calls come last
// because they already run FillList and ShowRow, which use nearly all the widgets made above them.
MaterialBrowserDialog::MaterialBrowserDialog(MaterialBrowser& browser, QWidget* parent)
    : QDialog(parent),
      m_browser(browser)
{
    setWindowTitle(QStringLiteral("材质浏览器"));
    // The question and the warning are held as replaceable functions, so a test can answer them
    // without a modal box on screen. An answer other than Yes counts as a refusal.
    m_ask = [this](const std::wstring& text, const std::wstring& caption) {
        return QMessageBox::question(this, qs(caption), qs(text),
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    m_warn = [this](const QString& text, const QString& caption) {
        QMessageBox::warning(this, caption, text);
    };

    m_search = new Matterel::SearchEdit(this);
    m_category = new QToolButton(this);
    m_subcategory = new QToolButton(this);
    for (QToolButton* b : {m_category, m_subcategory}) {
        b->setPopupMode(QToolButton::MenuButtonPopup);
        b->setText(QString::fromWCharArray(kAllItems));
    }
    auto* add = new QPushButton(QStringLiteral("+"), this);
    add->setToolTip(QStringLiteral("新增材质图片"));
    auto* view = new QToolButton(this);
    view->setPopupMode(QToolButton::InstantPopup);
    view->setText(QStringLiteral("浏览"));
    auto* viewMenu = new QMenu(view);
    viewMenu->addAction(QStringLiteral("详细信息"), this, [this] { SetViewStyle(0); });
    viewMenu->addAction(QStringLiteral("图标96X96"), this, [this] { SetViewStyle(1); });
    view->setMenu(viewMenu);
    auto* kind = new QToolButton(this);
    kind->setPopupMode(QToolButton::InstantPopup);
    kind->setText(QStringLiteral("照片"));
    auto* kindMenu = new QMenu(kind);
    kindMenu->addAction(QStringLiteral("照片"), this, [this] { SetImageType(0); });
    kindMenu->addAction(QStringLiteral("纹理"), this, [this] { SetImageType(1); });
    kind->setMenu(kindMenu);

    m_list = new QTableWidget(this);
    m_list->setColumnCount(4);
    m_list->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("名称"),
                                       QStringLiteral("类别"), QStringLiteral("类型")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->setVisible(false);
    // Without this policy the table does not emit customContextMenuRequested, on which the delete
    // menu below depends.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    m_icons = new QListWidget(this);
    m_icons->setViewMode(QListView::IconMode);
    m_icons->setIconSize(QSize(96, 96));
    m_icons->setResizeMode(QListView::Adjust);
    m_icons->hide();

    m_preview = new QLabel(this);
    m_preview->setFixedSize(128, 128);
    m_preview->setFrameShape(QFrame::Box);
    m_id = new QLabel(this);
    m_id->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_name = new QLineEdit(this);
    // Both show the library's picture and are not edited here.
    std::wstring photos = browser.Catalogue().PhotoFolder(),
                 textures = browser.Catalogue().TextureFolder();
    // A closing slash is taken off, so a folder ending in /Mats/ is handed to the property as
    // /Mats. The check for empty must come first, since back() on an empty string is undefined.
    for (std::wstring* folder : {&photos, &textures})
        if (!folder->empty() && folder->back() == L'/')
            folder->pop_back();
    m_picture = new PictureProperty(QStringLiteral("贴图"), photos, this);
    m_texture = new PictureProperty(QStringLiteral("纹理"), textures, this);
    m_picture->setEnabled(false);
    m_texture->setEnabled(false);
    auto* info = new QGroupBox(QStringLiteral("信息和选项"), this);
    // The form is kept in a member because ShowRow hides and shows its picture rows, labels
    // included.
    auto* form = m_form = new QFormLayout(info);
    form->addRow(QStringLiteral("ID"), m_id);
    form->addRow(QStringLiteral("名称"), m_name);
    form->addRow(QStringLiteral("贴图"), m_picture);
    form->addRow(QStringLiteral("纹理"), m_texture);

    auto* materials = new QGroupBox(QStringLiteral("材质"), this);
    auto* left = new QVBoxLayout(materials);
    left->addWidget(m_search);
    auto* tools = new QHBoxLayout;
    tools->addWidget(m_category);
    tools->addWidget(m_subcategory);
    tools->addStretch();
    tools->addWidget(add);
    tools->addWidget(kind);
    tools->addWidget(view);
    left->addLayout(tools);
    // Both views sit in the same column with the same stretch. SetViewStyle shows one at a time,
    // and that one takes the whole space.
    left->addWidget(m_list, 1);
    left->addWidget(m_icons, 1);
    auto* previewBox = new QGroupBox(QStringLiteral("预览"), this);
    auto* previewLayout = new QVBoxLayout(previewBox);
    previewLayout->addWidget(m_preview, 0, Qt::AlignCenter);
    auto* right = new QVBoxLayout;
    right->addWidget(previewBox);
    right->addWidget(info, 1);
    auto* top = new QHBoxLayout;
    top->addWidget(materials, 3);
    top->addLayout(right, 2);
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(760, 520);

    connect(ok, &QPushButton::clicked, this, &MaterialBrowserDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &MaterialBrowserDialog::reject);
    // Clearing the text sets off textChanged, so the handler below resets the filter and refills
    // the list without further code here.
    connect(m_search, &Matterel::SearchEdit::searchCleared, this, [this] { m_search->clear(); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_browser.SetSearchText(text.toStdWString());
        FillList();
    });
    connect(add, &QPushButton::clicked, this, [this] {
        const QStringList files = QFileDialog::getOpenFileNames(
            this, QString(), QString(), QStringLiteral("图片 (*.jpg);;所有文件(*.*)"));
        std::vector<std::wstring> paths;
        for (const QString& f : files)
            paths.push_back(f.toStdWString());
        if (!paths.empty())
            AddPictures(paths);
    });
    connect(m_list, &QTableWidget::cellClicked, this, [this](int row) { ShowRow(row); });
    // ShowRow runs first because accept refuses to close while m_current is empty.
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row) {
        ShowRow(row);
        accept();
    });
    connect(m_icons, &QListWidget::currentRowChanged, this, [this](int row) { ShowRow(row); });
    // The row is found from the height of the click alone, so a click to the right of the last
    // column still hits its row. Below the last row rowAt gives -1, m_current becomes empty and
    // deleting is disabled.
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const int row = m_list->rowAt(at.y());
        m_current =
            row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[row].id : std::string();
        QMenu menu(this);
        QAction* addAction = menu.addAction(QStringLiteral("新增材质图片"));
        QAction* deleteAction = menu.addAction(QStringLiteral("删除材质图片"));
        addAction->setEnabled(m_current.empty());
        deleteAction->setEnabled(!m_current.empty());
        // A scroll area reports this position relative to its viewport, so the viewport and not
        // the table has to translate it to the screen.
        if (menu.exec(m_list->viewport()->mapToGlobal(at)) == deleteAction)
            DeleteCurrent();
    });
    // This fires on Return and also when the field loses focus. Comparing with the stored name
    // keeps merely leaving the field from marking the catalogue as modified and rebuilding the
    // list. After a real rename the list is filtered again, so the material may drop out of the
    // current category or search.
    connect(m_name, &QLineEdit::editingFinished, this, [this] {
        if (m_current.empty())
            return;
        Json::Value m;
        if (!m_browser.Catalogue().FindById(m_current, m))
            return;
        const std::wstring name = m_name->text().toStdWString();
        if (m[kName].asString() == vyplat::wideToUtf8(name))
            return;
        m_browser.Rename(m_current, name);
        FillList();
    });

    // The settings must be loaded before the widgets are set from them. A saved search text also
    // triggers textChanged here, which stores the same text back and fills the list once before
    // SetViewStyle does so again.
    m_browser.LoadSettings();
    m_search->setText(qs(m_browser.SearchText()));
    BuildMenus();
    SetViewStyle(m_browser.ViewStyle());
    kind->setText(m_browser.Catalogue().ImageType() == 1 ? QStringLiteral("纹理")
                                                         : QStringLiteral("照片"));
}

// Rebuilds both menus from the catalogue. It is needed after a category change, because the
// subcategories belong to the chosen category, and after adding pictures, which can bring in new
// categories.
void MaterialBrowserDialog::BuildMenus()
{
    auto* categories = new QMenu(m_category);
    for (const MaterialMenuItem& item : m_browser.CategoryMenu()) {
        // The id is copied so that the action's lambda keeps its own value after the loop has
        // moved on.
        const int id = item.id;
        categories->addAction(qs(item.text), this, [this, id] { ChooseCategory(id); });
    }
    // setMenu does not take ownership of a menu, so the previous one would otherwise stay alive as
    // a child of the button until the dialog closes.
    delete m_category->menu();
    m_category->setMenu(categories);
    m_category->setText(qs(m_browser.Category()));
    auto* subcategories = new QMenu(m_subcategory);
    for (const MaterialMenuItem& item : m_browser.SubcategoryMenu()) {
        const int id = item.id;
        subcategories->addAction(qs(item.text), this, [this, id] { ChooseSubcategory(id); });
    }
    delete m_subcategory->menu();
    m_subcategory->setMenu(subcategories);
    m_subcategory->setText(qs(m_browser.Subcategory()));
}

// A category change also resets the subcategory in the browser, hence both menus and both labels
// are renewed, not just this one.
void MaterialBrowserDialog::ChooseCategory(int id)
{
    if (m_browser.ChooseCategory(id))
        BuildMenus();
    FillList();
}

// The menu entries depend on the category alone, so a new label is enough here.
void MaterialBrowserDialog::ChooseSubcategory(int id)
{
    if (m_browser.ChooseSubcategory(id))
        m_subcategory->setText(qs(m_browser.Subcategory()));
    FillList();
}

// The style has to reach the browser before FillList, which asks the browser which view to fill.
// The refill is needed because the hidden view is kept empty.
void MaterialBrowserDialog::SetViewStyle(int style)
{
    m_browser.SetViewStyle(style);
    m_list->setVisible(style == 0);
    m_icons->setVisible(style == 1);
    FillList();
}

// The thumbnails are dropped so that pictures are read from disk again for the new type, 0 for
// photos and 1 for textures.
void MaterialBrowserDialog::SetImageType(int type)
{
    m_browser.Catalogue().SetImageType(type);
    m_thumbnails.clear();
    FillList();
}

int MaterialBrowserDialog::RowCount() const { return static_cast<int>(m_rows.size()); }

// Scaled pictures are cached by path. A file that cannot be read is cached too, as a null image,
// so it is not tried again on each refill; it stays null until the cache is cleared.
QImage MaterialBrowserDialog::Thumbnail(const std::wstring& path)
{
    const auto it = m_thumbnails.find(path);
    if (it != m_thumbnails.end())
        return it->second;
    QImage scaled;
    ScaleImage(QImage(qpath(path)), scaled, 96, 96);
    m_thumbnails.emplace(path, scaled);
    return scaled;
}

// Row n of the filled view must stay entry n of m_rows, because clicks arrive as row numbers and
// are looked up there. Both views are emptied, but just the one in use is filled.
void MaterialBrowserDialog::FillList()
{
    m_rows = m_browser.Rows();
    const bool icons = m_browser.ViewStyle() == 1;
    m_list->setRowCount(0);
    m_icons->clear();
    const MaterialCatalogue& catalogue = m_browser.Catalogue();
    for (int n = 0; n < RowCount(); ++n) {
        const MaterialRow& r = m_rows[n];
        if (icons) {
            auto* item = new QListWidgetItem(qs(r.display), m_icons);
            Json::Value m;
            catalogue.FindById(r.id, m);
            // Type -1 follows the image type set in the catalogue, so the same call yields photos
            // or textures.
            const QImage thumb = Thumbnail(catalogue.PicturePath(m, -1));
            if (!thumb.isNull())
                item->setIcon(QIcon(QPixmap::fromImage(thumb)));
        } else {
            m_list->insertRow(n);
            m_list->setItem(n, 0, new QTableWidgetItem(QString::number(n + 1)));
            m_list->setItem(n, 1, new QTableWidgetItem(qs(r.display)));
            m_list->setItem(n, 2, new QTableWidgetItem(qs(r.category)));
            m_list->setItem(n, 3, new QTableWidgetItem(qs(r.subcategory)));
        }
    }
    // The remembered row is used again if it still exists, otherwise the first one. With an index
    // of 7 and three rows left, row 0 is chosen.
    const int row = m_browser.ClampedIndex(RowCount());
    if (row >= 0) {
        if (icons)
            m_icons->setCurrentRow(row);
        else
            m_list->selectRow(row);
        // selectRow does not emit cellClicked, so the table needs this explicit call. In the icon
        // view setCurrentRow may already have reported the row, and the call then repeats the same
        // work.
        ShowRow(row);
    }
}

// Makes a row the current one and fills the details. A row outside the list, such as the -1 the
// icon list reports when it loses its current item, clears the id but leaves the browser's
// remembered index alone, so a refill can return to it.
void MaterialBrowserDialog::ShowRow(int row)
{
    if (row < 0 || row >= RowCount()) {
        m_current.clear();
        return;
    }
    m_browser.SetCurrentIndex(row);
    m_current = m_rows[row].id;
    Json::Value m;
    if (!m_browser.Catalogue().FindById(m_current, m))
        return;
    m_result = m;
    m_id->setText(QString::fromStdString(m["ID"].asString()));
    m_name->setText(QString::fromStdString(m[kName].asString()));
    const MaterialCatalogue& catalogue = m_browser.Catalogue();
    const std::wstring photo = catalogue.PicturePath(m, 0), texture = catalogue.PicturePath(m, 1);
    const bool hasPhoto = vyplat::pathKind(photo) == vyplat::PathKind::File;
    const bool hasTexture = vyplat::pathKind(texture) == vyplat::PathKind::File;
    // Each property is there only while its picture exists.
    m_picture->SetPictureName(hasPhoto ? GetFileName(photo) : std::wstring());
    m_texture->SetPictureName(hasTexture ? GetFileName(texture) : std::wstring());
    m_form->setRowVisible(m_picture, hasPhoto);
    m_form->setRowVisible(m_texture, hasTexture);
    // The preview follows the chosen image type and falls back to the catalogue's default picture
    // when that file is missing, unlike the two properties, which are hidden.
    std::wstring shown = catalogue.PicturePath(m, -1);
    if (vyplat::pathKind(shown) != vyplat::PathKind::File)
        shown = catalogue.DefaultPicture();
    QImage scaled;
    if (ScaleImage(QImage(qpath(shown)), scaled, 128, 128))
        m_preview->setPixmap(QPixmap::fromImage(scaled));
}

// The browser decides names and duplicates, while this dialog supplies the question and the
// copier. The cache has to go because an overwritten picture keeps its path and would still show
// its old thumbnail.
void MaterialBrowserDialog::AddPictures(const std::vector<std::wstring>& paths)
{
    m_browser.AddPictures(paths, m_ask, CopyPicture);
    m_current.clear();
    m_thumbnails.clear();
    BuildMenus();
    FillList();
}

// The browser saves the deletion at once, so Cancel does not bring the material back. FillList
// then shows the row that the remembered index now points to.
void MaterialBrowserDialog::DeleteCurrent()
{
    if (m_current.empty())
        return;
    m_browser.Delete(m_current);
    m_current.clear();
    m_thumbnails.clear();
    FillList();
}

// Needs both a current id and a visible selection, since clearing the selection leaves m_current
// set. Either view may supply the selection because FillList empties the one not in use.
void MaterialBrowserDialog::accept()
{
    if (m_current.empty() ||
        (m_list->selectedItems().isEmpty() && m_icons->selectedItems().isEmpty())) {
        m_warn(QStringLiteral("请选择一个有效的材质项"), QStringLiteral("无效的材质"));
        return;
    }
    // The material is fetched again because m_result is a copy taken when the row was shown.
    Json::Value m;
    if (m_browser.Catalogue().FindById(m_current, m))
        m_result = m;
    m_browser.SaveSettings();
    m_browser.Catalogue().Save();
    QDialog::accept();
}

// Cancel still saves the catalogue, so renames made in the dialog are kept. The browser settings
// are not written, and the next dialog loads the earlier ones.
void MaterialBrowserDialog::reject()
{
    m_browser.Catalogue().Save();
    QDialog::reject();
}

} // namespace Matterel

// Returns 1 whether or not a choice was made. After a cancel the caller's material is left
// untouched, so the return value does not tell the two apart.
int GetSelectMaterial(Json::Value& material)
{
    static Matterel::MaterialBrowser browser(Matterel::MaterialCatalogue::Instance());
    Matterel::MaterialBrowserDialog dialog(browser);
    if (dialog.exec() == QDialog::Accepted && !dialog.CurrentId().empty())
        material = dialog.Result();
    return 1;
}
