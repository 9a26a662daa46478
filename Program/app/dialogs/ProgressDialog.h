#pragma once
// The small borderless progress window of long operations. It lives on the
// GUI thread; the long work runs on a worker thread and reports through the
// main frame, so the window stays responsive.
#include <QDialog>

class QLabel;
class QProgressBar;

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

private:
    QLabel* m_file;
    QString m_fileName;
    QLabel* m_text;
    QProgressBar* m_bar;
    bool m_marquee = false;
};
