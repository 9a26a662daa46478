#pragma once
// The shell's small modal dialogs: the texture picker, the property and
// roam-information editors, the sky box list and the document link editor.
// Their checks live in DialogRules.h; these are the widgets around them.
#include "DialogRules.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QListWidget;

// "选择贴图文件": a picture file, its scale and its kind. OK runs the
// checks; only when all pass is the choice kept in [MATERIAL] of the
// configuration file, and a path naming a folder ends the dialog as
// cancelled.
class TexturePickerDialog : public QDialog {
    Q_OBJECT
public:
    TexturePickerDialog(const QString& configFile, const QString& programFolder, QWidget* parent);
    QString path() const;
    QString scale() const;
    int type() const;
    QLineEdit* pathEdit() const { return m_path; }
    QLineEdit* scaleEdit() const { return m_scale; }
    QComboBox* typeBox() const { return m_type; }
    void accept() override;

private:
    QString m_configFile;
    QLineEdit* m_path;
    QLineEdit* m_scale;
    QComboBox* m_type;
};

// A property group ("属性组") or a property ("属性"): a name and a value.
class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    PropertiesDialog(bool group, QWidget* parent);
    QString name() const;
    QString value() const;
    void setName(const QString& name);
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* valueEdit() const { return m_value; }

private:
    QLineEdit* m_name;
    QLineEdit* m_value;
};

// "漫游信息修改": a roam's name and remark.
class RoamInfoDialog : public QDialog {
    Q_OBJECT
public:
    RoamInfoDialog(const QString& name, const QString& remark, QWidget* parent);
    QString name() const;
    QString remark() const;
    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* remarkEdit() const { return m_remark; }

private:
    QLineEdit* m_name;
    QLineEdit* m_remark;
};

// "选择天空盒样式": the sky boxes under resources/SkyBox. OK (or a double
// click on an item) ends with the chosen folder, empty when nothing is
// chosen or the folder has gone.
class SkyBoxDialog : public QDialog {
    Q_OBJECT
public:
    SkyBoxDialog(const QString& programFolder, QWidget* parent);
    QString folder() const { return m_folder; }
    QListWidget* list() const { return m_list; }
    void accept() override;

private:
    void choose(int row);
    QString m_programFolder;
    QString m_folder;
    QListWidget* m_list;
};

// "关联文档": a document's code, name, kind ("文档" or "链接") and its file
// or web address.
class DocumentLinkDialog : public QDialog {
    Q_OBJECT
public:
    explicit DocumentLinkDialog(QWidget* parent);
    QString code() const;
    QString name() const;
    int type() const;
    QString link() const;
    QLineEdit* codeEdit() const { return m_code; }
    QLineEdit* nameEdit() const { return m_name; }
    QComboBox* typeBox() const { return m_type; }
    QLineEdit* linkEdit() const { return m_link; }
    void accept() override;

private:
    QLineEdit* m_code;
    QLineEdit* m_name;
    QComboBox* m_type;
    QLineEdit* m_link;
};
