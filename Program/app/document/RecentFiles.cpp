#include "RecentFiles.h"

#include "Document.h"
#include "ModelView.h"
#include "ShellApp.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

namespace {
constexpr int kRecentCount = 9;
} // namespace

RecentFiles::RecentFiles(ShellApp* app, ModelView* view, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_view(view)
{
}

void RecentFiles::setMenu(QMenu* menu)
{
    m_menu = menu;
    updateMenu();
}

QStringList RecentFiles::files() const
{
    if (m_changed)
        return m_unsaved;
    QSettings settings;
    QStringList files;
    for (int i = 1; i <= kRecentCount; ++i) {
        QString f = settings.value(QStringLiteral("Recent File List/File%1").arg(i)).toString();
        if (!f.isEmpty())
            files << f;
    }
    return files;
}

void RecentFiles::add(const QString& path)
{
    QStringList list = files();
    list.removeAll(path);
    list.prepend(path);
    write(list);
}

void RecentFiles::write(const QStringList& list)
{
    // The list changes at once; the settings file takes it after the view's
    // next frame (or when the window goes). Writing it syncs the file to the
    // disk, which may take the disk's time, and the model that was just
    // opened should not wait for that to be shown.
    m_unsaved = list;
    m_changed = true;
    updateMenu();
    if (!m_saveOnFrame)
        m_saveOnFrame = connect(
            m_view, &ModelView::frameRendered, this, [this] { save(); }, Qt::QueuedConnection);
}

void RecentFiles::save()
{
    disconnect(m_saveOnFrame);
    m_saveOnFrame = QMetaObject::Connection();
    if (!m_changed)
        return;
    m_changed = false;
    QSettings settings;
    for (int i = 1; i <= kRecentCount; ++i)
        settings.setValue(QStringLiteral("Recent File List/File%1").arg(i),
                          i <= m_unsaved.size() ? m_unsaved[i - 1] : QString());
}

void RecentFiles::updateMenu()
{
    if (!m_menu)
        return;
    m_menu->clear();
    const QStringList list = files();
    for (int i = 0; i < list.size(); ++i) {
        QAction* a = m_menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(list[i]));
        const QString file = list[i];
        connect(a, &QAction::triggered, this, [this, file] {
            // An entry that cannot be opened (the file went, or no longer
            // reads) leaves the list once its message was shown.
            Document* doc = m_app->document();
            if (doc->busy() || doc->open(file))
                return;
            QStringList now = files();
            now.removeAll(file);
            write(now);
        });
    }
    m_menu->setEnabled(!list.isEmpty());
}
