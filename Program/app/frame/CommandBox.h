#pragma once
// The command box of the status bar: a framework command line typed with
// the registered command words offered; Enter runs it and the status text
// says how it went.
#include <QLineEdit>

class ProgressPort;
class ShellApp;

class CommandBox : public QLineEdit {
    Q_OBJECT
public:
    CommandBox(ShellApp* app, ProgressPort* status, QWidget* parent = nullptr);
    // Runs one typed command line as Enter does; true when it ran.
    bool run(const QString& line);

private:
    ShellApp* m_app;
    ProgressPort* m_status;
};
