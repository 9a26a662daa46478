#pragma once
// The material library's two controls: the search edit, whose button asks
// the owner to clear the search, and the picture property, whose value cell
// shows a picture of the library and whose "…" button takes a new one into
// the property's folder.
#include <QImage>
#include <QLineEdit>
#include <QWidget>

#include <functional>
#include <string>

#include "MatterelQtExport.h"

class QAction;
class QToolButton;

namespace Matterel {

class MATTERELQT_API SearchEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchEdit(QWidget* parent = nullptr);
    // The button at the right end of the edit.
    QAction* ClearAction() const { return m_clear; }

signals:
    // The button was pressed; `text` is what the edit held then. The owner
    // answers by emptying its search.
    void searchCleared(const QString& text);

private:
    QAction* m_clear;
};

class MATTERELQT_API PictureProperty : public QWidget {
    Q_OBJECT
public:
    // The value starts as the folder's text; the picture name is empty.
    PictureProperty(const QString& name, const std::wstring& folder, QWidget* parent = nullptr);

    const QString& Name() const { return m_name; }
    const std::wstring& Folder() const { return m_folder; }
    const std::wstring& PictureName() const { return m_picture; }
    // The picture shown is the folder's file of this name; the value
    // becomes the name.
    void SetPictureName(const std::wstring& name);
    const QString& Value() const { return m_value; }
    // The cell the value or the picture is drawn in.
    QRect ValueRect() const;
    QToolButton* Button() const { return m_button; }

    // Where the button asks for a picture; answers a path, empty on Cancel.
    using PictureChooser = std::function<std::wstring()>;
    void SetPictureChooser(PictureChooser chooser) { m_chooser = std::move(chooser); }
    // The button's action: a chosen picture is copied into the folder under
    // its own file name, re-encoded by its extension, and becomes the
    // property's picture. False when nothing was chosen or written.
    bool ChoosePicture();

signals:
    void pictureChanged(const QString& name);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QSize sizeHint() const override;

private:
    QString m_name;
    std::wstring m_folder;
    std::wstring m_picture;
    QImage m_image; // the picture as read when it was set
    QString m_value;
    QToolButton* m_button;
    PictureChooser m_chooser;
};

} // namespace Matterel
