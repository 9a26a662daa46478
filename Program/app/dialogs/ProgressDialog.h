#pragma once
// The small borderless progress window of long operations. The work runs on
// the GUI thread and keeps the window painted between its steps; work that
// can stop offers a cancel button (and Esc) here.
#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget* parent = nullptr);
    void setText(const QString& text);
    // The file the work is on, shown above the text while the steps change
    // it; none hides the line.
    void setFileName(const QString& name);
    QString fileName() const { return m_fileName; }
    void setMarquee(bool on);
    void setRange(int min, int max);
    void setValue(int value);
    QString text() const;
    bool isMarquee() const { return m_marquee; }

    // Whether the work under way can be stopped: shows the cancel button
    // (a fresh run asks nothing yet) or hides it.
    void setCancellable(bool on);
    bool isCancellable() const { return m_cancellable; }
    // The user's wish to stop, taken only while the work can stop; the
    // button then says that the work is stopping.
    void requestCancel();
    bool isCancelRequested() const { return m_cancelRequested; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Esc asks to stop; the window itself is closed by the program only.
    void reject() override;

signals:
    void cancelRequested();

private:
    QLabel* m_file;
    QString m_fileName;
    QLabel* m_text;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    bool m_marquee = false;
    bool m_cancellable = false;
    bool m_cancelRequested = false;
};

// While work holds the GUI thread and lets the event loop run between its
// steps, user input reaches the progress window alone (and any modal
// window the work opens, such as a question to the user); input meant for
// other windows is dropped, as under a modal window. Esc anywhere asks the
// progress window to stop the work. The window is looked up on every event,
// since it may come up after the work started.
class ProgressInputGate : public QObject {
public:
    explicit ProgressInputGate(std::function<ProgressDialog*()> window);
    ~ProgressInputGate() override;
    // Installed while on.
    void setOn(bool on);
    bool isOn() const { return m_on; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    bool admits(QObject* receiver, ProgressDialog* window) const;
    std::function<ProgressDialog*()> m_window;
    bool m_on = false;
};
