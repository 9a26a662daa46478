/*
 * Turns a look command's id into a palette, by way of the command's name, and lays it over the
 * Fusion style for the whole application. LookInUse keeps the id that knownLook() resolved,
 * announces the change to the shell and then has the palette applied.
 */
#include "Looks.h"

#include "CommandTable.h"
#include "ShellContext.h"

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QStyle>

#include <string>

namespace {

struct Look {
    const char* command; // the look command's name
    QRgb window, button, highlight;
    bool dark;
};

// The looks' palettes, by their commands' names; an unknown look is the
// last one, Windows 7.
const Look& lookOf(int id)
{
    static const Look looks[] = {
        {"look.windows2000", 0xD4D0C8, 0xD4D0C8, 0x0A246A, false},
        {"look.officeXP", 0xF0F0F0, 0xFFFFFF, 0x316AC5, false},
        {"look.windowsXP", 0xECE9D8, 0xECE9D8, 0x316AC5, false},
        {"look.office2003", 0xC3DAF9, 0xDDECFE, 0x4B6CB7, false},
        {"look.visualStudio2005", 0xEEEDE5, 0xF5F4EE, 0x3169C6, false},
        {"look.visualStudio2008", 0xE9ECEE, 0xF2F4F6, 0x3399FF, false},
        {"look.office2007Blue", 0xBFDBFF, 0xDCE8F8, 0x3D7BD4, false},
        {"look.office2007Black", 0x353535, 0x474747, 0xE0A030, true},
        {"look.office2007Silver", 0xDDE1E6, 0xEEF0F3, 0x6E7F96, false},
        {"look.office2007Aqua", 0xC9E3E6, 0xE1F0F1, 0x2C8C99, false},
        {"look.windows7", 0xF0F0F0, 0xF7F7F7, 0x3399FF, false},
    };
    const Command* c = findCommand(id);
    const std::string name = c ? c->name : "";
    for (const Look& l : looks)
        if (name == l.command)
            return l;
    // Index 10 is the eleventh entry, Windows 7; a look inserted before it would shift the
    // fallback to another one.
    return looks[10];
}

} // namespace

std::vector<std::pair<int, QString>> applicationLooks()
{
    std::vector<std::pair<int, QString>> looks;
    for (int id : commandLayout().looks)
        looks.emplace_back(id, QString::fromUtf8(findCommand(id)->text));
    return looks;
}

int knownLook(int id)
{
    // Goes from the id to its look and back to that look's command, so the id of no look comes
    // back as that of look.windows7, or as 0 when the table lacks the command.
    const Command* c = findCommand(lookOf(id).command);
    return c ? c->id : 0;
}

void applyApplicationLook(int id)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    const Look& chosen = lookOf(id);
    // A new style polishes every widget again: the one in use is kept when
    // it is Fusion already.
    if (QApplication::style()->name().compare(QStringLiteral("Fusion"), Qt::CaseInsensitive) != 0)
        QApplication::setStyle(QStringLiteral("Fusion"));
    // Starts from the style's own palette, not the one in use, so that the light text and dark
    // bases of a dark look don't stay behind when a light look follows.
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(chosen.window));
    palette.setColor(QPalette::Button, QColor(chosen.button));
    palette.setColor(QPalette::Highlight, QColor(chosen.highlight));
    if (chosen.dark) {
        // Without a colour group setColor() sets all three, so disabled text turns light too.
        for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            palette.setColor(role, QColor(0xE8E8E8));
        palette.setColor(QPalette::Base, QColor(0x2A2A2A));
        palette.setColor(QPalette::AlternateBase, QColor(0x333333));
    }
    QApplication::setPalette(palette);
}

LookInUse& LookInUse::of(const ShellContext& shell) { return shell.part<LookInUse>(); }

void LookInUse::apply(ShellContext& shell, int id)
{
    // Stored before the announcement, so that whatever it sets off already reads the new id.
    m_id = knownLook(id);
    shell.commandStatesChanged();
    applyApplicationLook(m_id);
}
