/*
 * Answers the framework's requests for a window, a document, file names, messages and timers with
 * Qt and the application object. There is one document, held by value, and opening a file hands
 * out that same object under a new path. Requests that need a person's answer are refused while
 * the application runs unattended. Timers are known to the framework by number and owned here
 * until they are killed or the host goes.
 */
#include "FrameworkHost.h"

#include "MainFrame.h"
#include "ModelView.h"
#include "OrvistaApp.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <vyplat/Paths.h>

void OrvistaHostView::setWindow(ModelView* window) { m_window = window; }

HWND OrvistaHostView::GetSafeHwnd() const
{
    // The QPointer is null until setWindow is called and turns null again when the window is
    // destroyed.
    if (!m_window)
        return nullptr;
    return static_cast<vyplat::HostWindow*>(m_window.data());
}

void OrvistaHostView::InvalidateClientArea(bool)
{
    if (m_window)
        m_window->update();
}

void OrvistaHostDocument::SetPathName(const wchar_t* path, bool addToRecent)
{
    m_path = path ? path : L"";
    OrvistaApp* app = OrvistaApp::instance();
    if (addToRecent && !m_path.empty() && app && app->mainFrame())
        app->mainFrame()->recentFiles().add(QString::fromStdWString(m_path));
}

OrvistaHostApp::OrvistaHostApp(OrvistaApp* app) : m_app(app) {}

OrvistaHostApp::~OrvistaHostApp()
{
    for (QTimer* timer : m_timers)
        delete timer;
}

CDocument* OrvistaHostApp::OpenDocumentFile(const wchar_t* path)
{
    // Only the path is recorded here and the recent files stay untouched; a null path empties it.
    // The returned document remains owned by this object.
    m_document.SetPathName(path, false);
    return &m_document;
}

namespace {

// "Name (*.ext)|*.ext|...||" as Qt's ";;"-separated filter list.
QString qtFilter(const wchar_t* filter)
{
    if (!filter)
        return QString();
    const QStringList parts = QString::fromWCharArray(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Names and patterns alternate, and the empty part left by the closing "||" ends the list.
    // "Models|*.a;*.b||" becomes "Models (*.a *.b)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QStringLiteral(")");
    }
    return filters.join(QStringLiteral(";;"));
}

} // namespace

bool OrvistaHostApp::PromptFileName(const VyFileDialogRequest& request, std::wstring& path)
{
    if (m_app->unattended())
        return false;
    QWidget* parent = m_app->mainFrame();
    const QString title = request.title ? QString::fromWCharArray(request.title) : QString();
    const QString filter = qtFilter(request.filter);
    // The save dialog does not ask about replacing a file, as the name may still gain its
    // extension below; ConfirmOverwrite puts that question.
    QString chosen = request.open
                         ? QFileDialog::getOpenFileName(parent, title, QString(), filter, nullptr,
                                                        QFileDialog::DontUseNativeDialog)
                         : QFileDialog::getSaveFileName(parent, title, QString(), filter, nullptr,
                                                        QFileDialog::DontUseNativeDialog |
                                                            QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return false;
    // With the default "abc", "plan" becomes "plan.abc", while "plan.xyz" keeps its own suffix.
    if (!request.open && request.defaultExt && QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".") + QString::fromWCharArray(request.defaultExt);
    path = chosen.toStdWString();
    return true;
}

bool OrvistaHostApp::ConfirmOverwrite(const wchar_t* path)
{
    if (m_app->unattended())
        return false;
    return QMessageBox::question(m_app->mainFrame(), QStringLiteral("确认"),
                                 QStringLiteral("文件“%1”已存在，要替换它吗？")
                                     .arg(QString::fromWCharArray(path ? path : L""))) ==
           QMessageBox::Yes;
}

void OrvistaHostApp::ReportFailure(const wchar_t* text)
{
    m_app->reportError(QString::fromWCharArray(text ? text : L""));
}

uintptr_t OrvistaHostApp::SetTimer(uint32_t intervalMs, TimerProc proc, void* context)
{
    if (!proc)
        return 0;
    auto* timer = new QTimer;
    timer->setInterval(static_cast<int>(intervalMs));
    // The timer repeats until it is killed, so context must stay valid that long.
    QObject::connect(timer, &QTimer::timeout, [proc, context] { proc(context); });
    timer->start();
    // Counting starts at 1, which keeps 0 free to mean that no timer was made.
    const uintptr_t id = ++m_nextTimer;
    m_timers.insert(id, timer);
    return id;
}

void OrvistaHostApp::KillTimer(uintptr_t id)
{
    // take() gives null for an unknown or already killed id, and nothing happens then.
    if (QTimer* timer = m_timers.take(id))
        delete timer;
}

std::wstring OrvistaHostApp::ModuleFileName() const { return vyplat::executablePath(); }
