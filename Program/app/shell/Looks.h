#pragma once
// The application looks: each is the Fusion style with a palette of its
// own, chosen by its command (look.windows2000 ... look.windows7).
#include <QString>

#include <utility>
#include <vector>

// The looks (command id, name), in the order of their menu.
std::vector<std::pair<int, QString>> applicationLooks();
// The look of a command id; an unknown id is the Windows 7 look.
int knownLook(int id);
// Gives the application the look's palette (nothing without a widget
// application).
void applyApplicationLook(int id);

class ShellContext;

// The application look in use (a command id; 219 until one is applied). A
// look chosen is kept in the settings as "ApplicationLook".
class LookInUse {
public:
    static LookInUse& of(const ShellContext& shell);
    int id() const { return m_id; }
    // Gives the application the look; the commands' states follow.
    void apply(ShellContext& shell, int id);

private:
    int m_id = 219;
};
