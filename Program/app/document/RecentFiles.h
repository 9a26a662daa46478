#pragma once
// The recent-file list of the application menu: the files opened and saved
// last, newest first, kept in the settings ("Recent File List/File1" to
// "File9"). A changed list is written after the view's next frame, so that
// a model just opened is shown before the settings file reaches the disk.
#include <QMetaObject>
#include <QObject>
#include <QStringList>

class ShellApp;
class ModelView;
class QMenu;

class RecentFiles : public QObject {
    Q_OBJECT
public:
    RecentFiles(ShellApp* app, ModelView* view, QObject* parent);
    // The menu that lists the files; choosing one opens it.
    void setMenu(QMenu* menu);
    QStringList files() const;
    // The file goes to the top of the list.
    void add(const QString& path);
    // Writes a changed list to the settings.
    void save();

private:
    void write(const QStringList& files);
    void updateMenu();

    ShellApp* m_app;
    ModelView* m_view;
    QMenu* m_menu = nullptr;
    // The list while the settings do not have it yet.
    QStringList m_unsaved;
    bool m_changed = false;
    QMetaObject::Connection m_saveOnFrame;
};
