/*
 * Builds small input dialogs from shared helpers and lets the caller read the entered values
 * through accessors once a dialog has ended. The helper addButtons() wires OK to the virtual
 * accept(), so a dialog that must check its input overrides accept() and calls QDialog::accept()
 * only when it is satisfied; the others close at once. A refused entry is reported by refuse() and
 * leaves the dialog open. The rules for textures and sky boxes come from the dialogs namespace,
 * and this code converts between QString and std::wstring on the way there and back.
 */
#include "SmallDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QString qs(const std::wstring& text) { return QString::fromStdWString(text); }

// OK and cancel under a form.
QDialogButtonBox* addButtons(QDialog* dialog, QLayout* layout)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    // accept is virtual, so OK runs the override of the actual dialog class, and with it that
    // class's checks.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return buttons;
}

// A browse button at the end of an edit: an open-file dialog whose choice
// replaces the text.
void addBrowse(QLineEdit* edit, const QString& title, const QString& filter)
{
    QAction* browse = edit->addAction(edit->style()->standardIcon(QStyle::SP_DirOpenIcon),
                                      QLineEdit::TrailingPosition);
    browse->setObjectName(QStringLiteral("browse"));
    // Title and filter are captured by value, because the handler runs long after this function
    // has returned. The edit is the context object, so the connection ends with it.
    QObject::connect(browse, &QAction::triggered, edit, [edit, title, filter] {
        const QString file = QFileDialog::getOpenFileName(
            edit->window(), title, edit->text(), filter, nullptr, QFileDialog::DontUseNativeDialog);
        // An empty name means the user cancelled; the old text stays. A chosen file is put in with
        // setText, which emits textChanged but not textEdited, so a length limit tied to typing
        // does not act on it.
        if (!file.isEmpty())
            edit->setText(file);
    });
}

void refuse(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QStringLiteral("错误"), text);
}

} // namespace

TexturePickerDialog::TexturePickerDialog(const QString& configFile, const QString& programFolder,
                                         QWidget* parent)
    : QDialog(parent),
      m_configFile(configFile)
{
    setWindowTitle(QStringLiteral("选择贴图文件"));
    setObjectName(QStringLiteral("TexturePickerDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_path = new QLineEdit;
    m_path->setMinimumWidth(360);
    addBrowse(m_path, QStringLiteral("选择贴图文件"), QString());
    // Typing stops at the limit; a longer path from the configuration is
    // shown whole and refused by the checks.
    connect(m_path, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Relies on QLineEdit emitting textEdited before textChanged: at this point lastPath still
        // holds the text from before the keystroke. The comparison with its length lets a path
        // above the limit be shortened, since going from limit + 5 to limit + 4 characters is not
        // undone.
        const QString before = property("lastPath").toString();
        if (text.size() > dialogs::kTexturePathLimit && text.size() > before.size())
            m_path->setText(before); // not an edit: textEdited does not come again
    });
    // Follows changes made from code as well as typing, so lastPath also knows a path that was
    // browsed for or loaded.
    connect(m_path, &QLineEdit::textChanged, this,
            [this](const QString& text) { setProperty("lastPath", text); });
    form->addRow(QStringLiteral("文件："), m_path);
    m_scale = new QLineEdit;
    form->addRow(QStringLiteral("比例："), m_scale);
    m_type = new QComboBox;
    m_type->addItems({QStringLiteral("照片"), QStringLiteral("纹理图片")});
    form->addRow(QStringLiteral("类型："), m_type);
    layout->addLayout(form);
    addButtons(this, layout);

    // Loaded after the connections are made, so the stored path reaches lastPath through
    // textChanged. Otherwise the first keystroke would be compared with an empty text.
    const dialogs::TextureChoice choice =
        dialogs::ReadTextureChoice(configFile.toStdWString(), programFolder.toStdWString());
    m_path->setText(qs(choice.path));
    m_scale->setText(qs(choice.scale));
    // A stored type other than 1 falls back to the first entry.
    m_type->setCurrentIndex(choice.type == 1 ? 1 : 0);
}

QString TexturePickerDialog::path() const { return m_path->text(); }
QString TexturePickerDialog::scale() const { return m_scale->text(); }
int TexturePickerDialog::type() const { return m_type->currentIndex(); }

// Closes the dialog only on two verdicts. The texts are passed on as typed, the scale included;
// judging them is left to ConfirmTextureChoice().
void TexturePickerDialog::accept()
{
    dialogs::TextureChoice choice;
    choice.path = path().toStdWString();
    choice.scale = scale().toStdWString();
    choice.type = type();
    const dialogs::TextureVerdict verdict =
        dialogs::ConfirmTextureChoice(m_configFile.toStdWString(), choice);
    switch (verdict) {
    case dialogs::TextureVerdict::eAccept:
        QDialog::accept();
        return;
    // Ends as cancelled without a message, though the user pressed OK.
    case dialogs::TextureVerdict::eCancel:
        reject();
        return;
    // The remaining verdicts are refusals: the matching text is shown and the dialog stays open
    // for a correction.
    default:
        refuse(this, qs(dialogs::TextureRefusalText(verdict)));
    }
}

// The group flag changes the title and nothing else. Name and value are not checked, so the caller
// has to deal with empty ones.
PropertiesDialog::PropertiesDialog(bool group, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(group ? QStringLiteral("属性组") : QStringLiteral("属性"));
    setObjectName(QStringLiteral("PropertiesDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit;
    m_value = new QLineEdit;
    form->addRow(QStringLiteral("名称："), m_name);
    form->addRow(QStringLiteral("值："), m_value);
    layout->addLayout(form);
    addButtons(this, layout);
}

QString PropertiesDialog::name() const { return m_name->text(); }
QString PropertiesDialog::value() const { return m_value->text(); }
void PropertiesDialog::setName(const QString& name) { m_name->setText(name); }

// Starts with the present name and remark in the edits. Nothing is written back from here: the
// caller reads name() and remark() after an accepted end, and on cancel simply ignores them.
RoamInfoDialog::RoamInfoDialog(const QString& name, const QString& remark, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("漫游信息修改"));
    setObjectName(QStringLiteral("RoamInfoDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_name = new QLineEdit(name);
    m_remark = new QLineEdit(remark);
    form->addRow(QStringLiteral("名称："), m_name);
    form->addRow(QStringLiteral("备注："), m_remark);
    layout->addLayout(form);
    addButtons(this, layout);
}

QString RoamInfoDialog::name() const { return m_name->text(); }
QString RoamInfoDialog::remark() const { return m_remark->text(); }

SkyBoxDialog::SkyBoxDialog(const QString& programFolder, QWidget* parent)
    : QDialog(parent),
      m_programFolder(programFolder)
{
    setWindowTitle(QStringLiteral("选择天空盒样式"));
    setObjectName(QStringLiteral("SkyBoxDialog"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget;
    m_list->setViewMode(QListView::ListMode);
    // The item text is the sky box name itself; choose() later turns it back into a folder, so it
    // must not be decorated for display.
    for (const std::wstring& name : dialogs::ListSkyBoxes(programFolder.toStdWString()))
        m_list->addItem(qs(name));
    layout->addWidget(m_list);
    addButtons(this, layout);
    // A double click takes the item's row directly and ends the dialog without going through
    // accept().
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { choose(m_list->row(item)); });
}

// The common end of OK and double click. QListWidget::item() gives null for a row outside the
// list, which leaves the folder empty.
void SkyBoxDialog::choose(int row)
{
    QListWidgetItem* item = m_list->item(row);
    m_folder =
        item
            ? qs(dialogs::SkyBoxFolder(m_programFolder.toStdWString(), item->text().toStdWString()))
            : QString();
    // Named with its class on purpose: a plain accept() would run the override, which calls
    // choose() again without end.
    QDialog::accept();
}

// OK with nothing selected still ends as accepted, with the folder cleared. The caller must
// therefore test folder() for emptiness and not rely on the result code.
void SkyBoxDialog::accept()
{
    const QList<QListWidgetItem*> chosen = m_list->selectedItems();
    if (chosen.isEmpty()) {
        m_folder.clear();
        QDialog::accept();
        return;
    }
    // A QListWidget selects a single item unless told otherwise, so the first one is the whole
    // selection.
    choose(m_list->row(chosen.first()));
}

DocumentLinkDialog::DocumentLinkDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关联文档"));
    setObjectName(QStringLiteral("DocumentLinkDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_code = new QLineEdit;
    m_name = new QLineEdit;
    m_type = new QComboBox;
    m_type->addItems({QStringLiteral("文档"), QStringLiteral("链接")});
    m_link = new QLineEdit;
    m_link->setMinimumWidth(360);
    addBrowse(m_link, QStringLiteral("选择文档"), QString());
    form->addRow(QStringLiteral("编号："), m_code);
    form->addRow(QStringLiteral("名称："), m_name);
    form->addRow(QStringLiteral("类型："), m_type);
    form->addRow(QStringLiteral("文件或链接："), m_link);
    layout->addLayout(form);
    addButtons(this, layout);
}

// The texts are trimmed when read, so a name of blanks alone counts as empty in accept(), and
// callers get the same text that was checked.
QString DocumentLinkDialog::code() const { return m_code->text().trimmed(); }
QString DocumentLinkDialog::name() const { return m_name->text().trimmed(); }
int DocumentLinkDialog::type() const { return m_type->currentIndex(); }
QString DocumentLinkDialog::link() const { return m_link->text().trimmed(); }

// Name and link are required, tested in this order with one message at a time. The code may stay
// empty, and the type has no influence on the check: whether the link names an existing file is
// not looked at.
void DocumentLinkDialog::accept()
{
    if (name().isEmpty()) {
        refuse(this, QStringLiteral("请输入文档名称。"));
        return;
    }
    if (link().isEmpty()) {
        refuse(this, QStringLiteral("请选择文档文件或输入链接。"));
        return;
    }
    QDialog::accept();
}
