#include "CommandBox.h"

#include "ShellApp.h"
#include "ShellContext.h"

#include "VyEdCommand.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QStringListModel>
#include <QTimer>

CommandBox::CommandBox(ShellApp* app, ProgressPort* status, QWidget* parent)
    : QLineEdit(parent),
      m_app(app),
      m_status(status)
{
    setObjectName(QStringLiteral("commandBox"));
    setPlaceholderText(QStringLiteral("命令"));
    setToolTip(QStringLiteral("输入命令后按回车执行"));
    setClearButtonEnabled(true);
    setMinimumWidth(180);
    auto* words = new QStringListModel(this);
    auto* completer = new QCompleter(words, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setFilterMode(Qt::MatchStartsWith);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    setCompleter(completer);
    // Modules register their commands as they load: the words offered are
    // read again as the user types.
    connect(this, &QLineEdit::textEdited, this, [words] {
        QStringList now;
        for (const std::wstring& w : vyedCommandWords())
            now << QString::fromStdWString(w);
        if (now != words->stringList())
            words->setStringList(now);
    });
    // Enter runs the line, or the word chosen in the offered list while it
    // is shown; the list then goes, and a command that ran leaves the box
    // empty.
    connect(this, &QLineEdit::returnPressed, this, [this, completer] {
        QString line = text();
        QAbstractItemView* offered = completer->popup();
        if (offered->isVisible()) {
            const QModelIndex chosen = offered->currentIndex();
            if (chosen.isValid())
                line = chosen.data().toString();
            offered->hide();
        }
        if (run(line)) {
            // After the completer, which puts a chosen word into the box.
            QTimer::singleShot(0, this, &QLineEdit::clear);
        } else {
            setText(line);
        }
    });
}

bool CommandBox::run(const QString& line)
{
    const QString text = line.trimmed();
    if (text.isEmpty())
        return false;
    const QString word = text.section(QLatin1Char(' '), 0, 0);
    const bool ran = m_app->command(text);
    m_status->setStatusText(ran ? QStringLiteral("命令 %1 已执行").arg(word)
                                : QStringLiteral("未知命令：%1").arg(word));
    return ran;
}
