#pragma once
// Roam video export: the picture size and frame rate are chosen, the output
// file is asked for, the graphics view flies the roam and writes one JPEG
// picture per frame into a fresh folder, and the encoder program turns the
// pictures into an H.264 video. The pictures are deleted afterwards; the
// user is told whether the video came into being.
#include <QDialog>
#include <QSize>
#include <QString>
#include <QStringList>

class QComboBox;
class QProgressBar;

class RoamVideoDialog : public QDialog {
    Q_OBJECT
public:
    // The roam's name (the output file's first name) and its path data file.
    RoamVideoDialog(const QString& roamName, const QString& roamFile, const QString& tempFolder,
                    QWidget* parent);

    // Picture size of an entry of the output-format list: 1 "超高清"
    // 1920 x 1080, 2 "2K" 2560 x 1440, 3 "4K" 3840 x 2160, else 1024 x 720.
    static QSize pictureSize(int format);
    // Frames per second of an entry of the frame-rate list: 24, 25, 29.97.
    static double frameRate(int entry);
    // The encoder's arguments for a picture pattern ("...frame%d.jpeg"), or
    // for pictures arriving one after another on its input ("-").
    static QStringList encoderArguments(double rate, const QString& pattern, QSize size,
                                        const QString& output);
    // The export without its questions and messages: the roam flown at the
    // rate into pictures of that size in a fresh folder below tempFolder,
    // each handed to the encoder as it is written, the encoder run to its
    // end, and the video put at output (an
    // older file there is replaced only when the new one came into being);
    // the pictures go in every case. True when the video was made; frames
    // is the number of pictures recorded.
    static bool writeVideo(const QString& roamFile, double rate, QSize size,
                           const QString& tempFolder, const QString& encoder, const QString& output,
                           int& frames);
    // The encoder program run on the pictures; "ffmpeg" from the search
    // path unless set.
    void setEncoder(const QString& program) { m_encoder = program; }

    QComboBox* formatBox() const { return m_format; }
    QComboBox* rateBox() const { return m_rate; }
    double rate() const { return m_frameRate; }
    const QString& outputFile() const { return m_output; }
    // Pictures written by the last export.
    int framesWritten() const { return m_frames; }

private:
    void onExport();

    QString m_roamFile;
    QString m_tempFolder;
    QString m_output;
    QString m_encoder = QStringLiteral("ffmpeg");
    double m_frameRate = 29.97;
    int m_frames = 0;
    QComboBox* m_format;
    QComboBox* m_rate;
    QProgressBar* m_progress;
};
