#pragma once
// The application as the shell's rooms see it: the program's folders and
// settings, the project's names, the messages to the user, the framework's
// command line and the shell of the running window. The application object
// of the frame fills it in at start-up.
#include "orvista/IniFile.h"

#include <QObject>
#include <QString>

class Document;
class ShellContext;

class ShellApp : public QObject {
    Q_OBJECT
public:
    // Runs a command text on the framework's command line, where the
    // shell's own words are registered too; false for a word nobody
    // registered.
    virtual bool command(const QString& text) = 0;
    // The shell of the main window; null before it is made and after it went.
    virtual ShellContext* shell() const = 0;
    virtual Document* document() const = 0;

    // Errors go to a message box, or to stderr in unattended runs.
    virtual void reportError(const QString& text) = 0;
    // A message that is no failure: a warning box for the caption "警告",
    // an information box otherwise (the same quiet modes as errors).
    virtual void reportMessage(const QString& text, const QString& caption) = 0;
    // A yes/no question with the warning icon; no in the quiet modes.
    virtual bool confirm(const QString& text, const QString& caption) = 0;
    // Whether to save the changes before they would be lost: 保存, 不保存
    // or 取消. Nothing is asked in the quiet modes: the answer is 不保存,
    // as it was before there was a question.
    enum class SaveAnswer { Save, Discard, Cancel };
    virtual SaveAnswer askToSave(const QString& text) = 0;

    const orvista::IniFile& config() const { return m_config; }
    QString appFolder() const { return m_appFolder; }
    QString configFile() const { return m_configFile; }
    // Points the program at another configuration file, whose settings it
    // reads at once and which the commands that write the configuration
    // (placement, the model position dialog) write; the program's tests each
    // work on a copy of their own, so that test processes running side by
    // side never write the one beside the program.
    void useConfigFile(const QString& path)
    {
        m_configFile = path;
        m_config.load(path.toStdWString());
    }
    QString tempFolder() const { return m_tempFolder; }
    QString roamFolder() const { return m_roamFolder; }
    // The project's construction database in the work folder.
    QString monitorDb() const { return m_monitorDb; }
    QString constructionDb() const { return m_constructionDb; }
    QString helpFile() const { return m_helpFile; }
    QString coordName() const { return m_coordName; }
    // An empty name counts as the unknown system.
    void setCoordName(const QString& name);
    bool sameCoordSystem(const QString& other) const;
    QString projectName() const { return m_projectName; }
    void setProjectName(const QString& name) { m_projectName = name; }

    bool viewMessagesEnabled() const { return m_viewMessagesEnabled; }
    void setViewMessagesEnabled(bool on) { m_viewMessagesEnabled = on; }
    bool treeEventsEnabled() const { return m_treeEventsEnabled; }
    void setTreeEventsEnabled(bool on) { m_treeEventsEnabled = on; }

protected:
    ShellApp() = default;

    orvista::IniFile m_config;
    QString m_appFolder, m_configFile, m_roamFolder, m_tempFolder, m_helpFile;
    QString m_coordName = QStringLiteral("未知");
    QString m_projectName;
    QString m_monitorDb, m_constructionDb;
    bool m_viewMessagesEnabled = true;
    bool m_treeEventsEnabled = false;
};
