#pragma once
// The application object: start-up and exit, the shell's services (see
// ShellApp.h), and the command words ("operView top", "ModeEngageRotate", ...)
// that the shell sends to the view.
#include "ShellApp.h"

#include "orvista/InstanceFolder.h"

#include <QObject>
#include <QString>

#include <memory>

class QTranslator;

class CBimEventReactor;
class CommandReactor;
class Document;
class MainFrame;
class OrvistaHostApp;

class OrvistaApp : public ShellApp {
    Q_OBJECT
public:
    OrvistaApp();
    ~OrvistaApp() override;
    static OrvistaApp* instance();
    // The GL context the view needs, and buffer objects for the scene's
    // geometries; set before QApplication is made.
    static void setDefaultSurfaceFormat();

    // Start-up: folders, settings, the framework (with the graphics and
    // shape modules), main frame with its view, the framework's document
    // on that view ("_new"), the first command words, then the file named
    // on the command line. Options for
    // unattended runs: --grab-view <png>, --grab-window <png>,
    // --quit-after-first-frame, --size <w>x<h>, --no-message-boxes.
    bool initInstance(const QStringList& arguments);
    // Exit: the view lets go of the graphics module, the framework stops,
    // working copies and the instance's temporary folder are removed. When
    // the process ends with the application (see setProcessEndsOnExit) and
    // nothing else needs the teardown (teardownCanBeLeftToSystem), the
    // process ends there with `code`; otherwise the main frame is deleted
    // and the code returned.
    int exitInstance(int code);
    // Set by the program's main: nothing runs after exitInstance but the
    // destructors of Qt and the libraries.
    void setProcessEndsOnExit(bool on) { m_processEndsOnExit = on; }

    bool command(const QString& text) override;
    // The reactors on the framework's editor; null when it has none.
    CBimEventReactor* eventReactor() const { return m_eventReactor.get(); }
    CommandReactor* commandReactor() const { return m_commandReactor.get(); }

    MainFrame* mainFrame() const { return m_frame; }
    ShellContext* shell() const override;
    Document* document() const override { return m_document; }

    void reportError(const QString& text) override;
    void reportMessage(const QString& text, const QString& caption) override;
    bool confirm(const QString& text, const QString& caption) override;
    SaveAnswer askToSave(const QString& text) override;
    // Whether messages and questions come up as boxes (the start option
    // "--no-message-boxes" turns them off).
    void setMessageBoxesShown(bool shown) { m_noMessageBoxes = !shown; }
    bool unattended() const { return m_quitAfterFirstFrame; }
    // What the start-up check of the run-time modules found missing, as it
    // was reported (once, when the window came up); empty when nothing.
    const QString& missingModulesReport() const { return m_missingModules; }

private:
    // True when nothing outside the process depends on the windows and
    // Qt being taken apart: not under the address sanitizer (its leak check
    // needs the teardown) and not while the program owns the clipboard.
    static bool teardownCanBeLeftToSystem();
    void onFrame(bool hasGeometry);
    // One of the shell's registered words, with its argument text.
    void runWord(const QString& word, const QString& args);
    void finishUnattended();
    // The main window's paints held back while the start-up file is read
    // (see initInstance); release paints whatever waits, at once. The read
    // releases them when it ends, or kLongestHoldMs into it (about the time
    // after which a load shows its progress window); a window or message on
    // the way releases them first.
    static constexpr int kLongestHoldMs = 300;
    void holdWindowPaints();
    void releaseWindowPaints();

    // The start-up check's report, and a command-line file told to be
    // loaded instead of opened.
    void reportMissingModules();
    bool refuseStartFileForLoad();

    bool m_processEndsOnExit = false;
    QString m_missingModules;
    bool m_startFileRefused = false;
    std::unique_ptr<OrvistaHostApp> m_host;
    std::unique_ptr<CBimEventReactor> m_eventReactor;
    std::unique_ptr<CommandReactor> m_commandReactor;
    bool m_frameworkUp = false;
    MainFrame* m_frame = nullptr;
    // Qt's own texts (dialog buttons, file dialogs) in the window's language.
    QTranslator* m_qtTranslator = nullptr;
    Document* m_document = nullptr;
    orvista::InstanceFolder m_instance;
    QString m_defaultGeoImage;

    QString m_startFile;
    QString m_grabView, m_grabWindow;
    bool m_quitAfterFirstFrame = false;
    bool m_noMessageBoxes = false;
    bool m_startDone = false;
    bool m_finished = false;
    bool m_paintsHeld = false;
    int m_exitCode = 0;
};
