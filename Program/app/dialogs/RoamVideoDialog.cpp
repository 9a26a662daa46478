/*
 * Exports a roam as a video by recording its pictures and piping them into an external encoder.
 * onExport() asks for the target file and calls writeVideo(), which starts the encoder, has the
 * graphics control record the frames, and hands the pictures to feedPicture() as they are
 * reported. After the last one the input is closed, the encoder is waited for, and the finished
 * file is moved to its target before the temporary folder goes. The export runs inside the call
 * from the dialog, so onExport() returns only after it has ended.
 */
#include "RoamVideoDialog.h"

#include "orvista/Utilities.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QUuid>

#include <QnGsManager.h>
#include "GraphicsModule.h"
#include <vyplat/Folders.h>

namespace {

// Hands one picture file to the encoder's input. The pipe may fall behind
// by a few pictures; beyond that the recording waits for the encoder.
bool feedPicture(QProcess& encoder, const std::string& file)
{
    // 16 MiB, counted in bytes still buffered in this process; with pictures of 1 MiB, about 16 of
    // them may queue up.
    constexpr qint64 kBacklog = 16 << 20;
    QFile picture(QString::fromStdString(file));
    if (!picture.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = picture.readAll();
    if (encoder.write(bytes) != bytes.size())
        return false;
    // A wait of 0 ms lets QProcess push what the pipe takes right now. Its result is ignored,
    // since a timeout here is no error.
    encoder.waitForBytesWritten(0);
    // Without this limit a slow encoder would let the buffer grow with the length of the roam. The
    // wait has no timeout, so false means that the process or its pipe failed.
    while (encoder.bytesToWrite() > kBacklog)
        if (!encoder.waitForBytesWritten(-1))
            return false;
    // An encoder that has quit is reported here, even if the write was buffered without error.
    return encoder.state() == QProcess::Running;
}

} // namespace

RoamVideoDialog::RoamVideoDialog(const QString& roamName, const QString& roamFile,
                                 const QString& tempFolder, QWidget* parent)
    : QDialog(parent),
      m_roamFile(roamFile),
      m_tempFolder(tempFolder),
      m_output(roamName)
{
    setWindowTitle(QStringLiteral("漫游视频输出"));
    setObjectName(QStringLiteral("RoamVideoDialog"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("输出格式：")), 0, 0);
    m_format = new QComboBox;
    m_format->addItems({QStringLiteral("高清"), QStringLiteral("超高清"), QStringLiteral("2K"),
                        QStringLiteral("4K")});
    m_format->setCurrentIndex(1);
    layout->addWidget(m_format, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("编码格式：H.264")), 1, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("帧速率：")), 2, 0);
    m_rate = new QComboBox;
    m_rate->addItems({QStringLiteral("24fps(电影)"), QStringLiteral("25fps(PAL)"),
                      QStringLiteral("29.97fps(NTSC)")});
    // Must agree with the initial m_frameRate of 29.97: selecting an entry from code does not emit
    // activated, so the handler below does not run for it.
    m_rate->setCurrentIndex(2);
    layout->addWidget(m_rate, 2, 1);
    m_progress = new QProgressBar;
    // The range 0..0 gives a busy bar, as no frame count is reported during the export.
    m_progress->setRange(0, 0);
    m_progress->setVisible(false);
    layout->addWidget(m_progress, 3, 0, 1, 2);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons, 4, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &RoamVideoDialog::onExport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only a choice by the user changes m_frameRate. The format box needs no handler, because
    // onExport() reads its index directly.
    connect(m_rate, qOverload<int>(&QComboBox::activated), this,
            [this](int entry) { m_frameRate = frameRate(entry); });
}

// An index outside 1 to 3, including -1 for no selection, gives the smallest size.
QSize RoamVideoDialog::pictureSize(int format)
{
    switch (format) {
    case 1:
        return {1920, 1080};
    case 2:
        return {2560, 1440};
    case 3:
        return {3840, 2160};
    default:
        return {1024, 720};
    }
}

double RoamVideoDialog::frameRate(int entry)
{
    switch (entry) {
    case 0:
        return 24.0;
    case 1:
        return 25.0;
    default:
        return 29.97;
    }
}

QStringList RoamVideoDialog::encoderArguments(double rate, const QString& pattern, QSize size,
                                              const QString& output)
{
    // Two decimals with a point whatever the locale: 24 becomes "24.00" and 29.97 stays "29.97".
    const QString r = QString::asprintf("%.2f", rate);
    QStringList arguments{QStringLiteral("-y"), QStringLiteral("-f")};
    if (pattern == QLatin1String("-"))
        // Pictures on the input: the encoder starts on the first one instead
        // of reading seconds of them ahead to learn what they are.
        arguments << QStringLiteral("image2pipe") << QStringLiteral("-probesize")
                  << QStringLiteral("32") << QStringLiteral("-analyzeduration")
                  << QStringLiteral("0");
    else
        arguments << QStringLiteral("image2");
    // The order matters to ffmpeg: options before -i describe the input, those after it the
    // output. So the first -r is the rate at which the pictures are read, the second the rate of
    // the video, and -s the size of the video. The "-y" at the front keeps the encoder from asking
    // before it overwrites a file.
    return arguments << QStringLiteral("-r") << r << QStringLiteral("-i") << pattern
                     << QStringLiteral("-s")
                     << QStringLiteral("%1*%2").arg(size.width()).arg(size.height())
                     << QStringLiteral("-vcodec") << QStringLiteral("h264") << QStringLiteral("-r")
                     << r << QStringLiteral("-qscale") << QStringLiteral("1") << output;
}

// Blocks until the encoder has ended. tempFolder must end with a separator, because "Temp/" is
// appended to it directly.
bool RoamVideoDialog::writeVideo(const QString& roamFile, double rate, QSize size,
                                 const QString& tempFolder, const QString& encoder,
                                 const QString& output, int& frames)
{
    // A fresh folder of this instance holds the pictures of this export.
    const QString folder = tempFolder + QStringLiteral("Temp/") +
                           QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("/");
    vyplat::makeFolderPath(folder.toStdWString());
    frames = 0;

    // The encoder starts first and reads each picture from its input as soon
    // as the view has written it, so encoding runs beside the recording; it
    // then runs to its end (the window waits for it) and writes into the
    // picture folder. The video replaces the chosen file only when it came
    // into being, so a failed export leaves an older file alone.
    const QString encoded = folder + QStringLiteral("roam.mp4");
    QProcess process;
    // The encoder's messages go to this program's error stream and its standard output is dropped,
    // so neither collects in the QProcess, which nobody reads here.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(encoder, encoderArguments(rate, QStringLiteral("-"), size, encoded));
    if (process.waitForStarted()) {
        // Without a graphics control nothing is recorded: frames stays 0 and the encoder just gets
        // an empty input.
        if (lumevar::ViewControl* control = graphicsControl())
            frames = control->recordFrames(
                roamFile.toStdWString(), static_cast<int>(rate), size.width(), size.height(),
                folder.toStdWString(),
                [&process](const std::string& file) { return feedPicture(process, file); });
        // The end of the input tells the encoder that no more pictures come. Without it the
        // encoder would keep reading, and the endless wait below would not return.
        process.closeWriteChannel();
        process.waitForFinished(-1);
    }
    // The size test also covers an encoder that never started: it leaves no file, and the size of
    // a missing file is 0, whatever the exit values say.
    bool made = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
                QFileInfo(encoded).size() > 0;
    if (made) {
        // QFile::rename does not overwrite, so an older file has to go first.
        QFile::remove(output);
        made = QFile::rename(encoded, output);
    }
    // Must follow the rename, since the encoded video lies in this folder too. It runs after a
    // failure as well.
    QDir(folder).removeRecursively();
    return made;
}

void RoamVideoDialog::onExport()
{
    if (!QFileInfo::exists(m_roamFile)) {
        QMessageBox::critical(this, QStringLiteral("错误"),
                              QStringLiteral("漫游数据为空，无法生成视频。"));
        return;
    }
    const QSize size = pictureSize(m_format->currentIndex());
    QFileDialog save(this, QString(), m_output, QStringLiteral("漫游视频文件(*.mp4)"));
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.setDefaultSuffix(QStringLiteral("mp4"));
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setObjectName(QStringLiteral("RoamVideoSave"));
    // Cancelling the file question leaves this dialog open with its choices, so the user can try
    // again.
    if (save.exec() != QDialog::Accepted || save.selectedFiles().isEmpty())
        return;
    m_output = save.selectedFiles().first();

    m_progress->setVisible(true);
    // Lets the progress bar appear before writeVideo() takes over the thread.
    QApplication::processEvents();
    const bool made =
        writeVideo(m_roamFile, m_frameRate, size, m_tempFolder, m_encoder, m_output, m_frames);
    m_progress->setVisible(false);
    if (made)
        QMessageBox::information(this, QStringLiteral("生成成功"),
                                 QStringLiteral("生成视频成功。"));
    else
        QMessageBox::warning(this, QStringLiteral("生成失败"), QStringLiteral("生成视频失败。"));
    // The dialog ends as accepted even when the export failed, so its result code does not tell
    // whether a video was made.
    accept();
}
