#pragma once
// The commands of one line of the table's layout put into a menu or a
// toolbar: an id stands for its action, 0 for a separator. A separator
// never stands first, twice in a row or last, so a line whose commands are
// missing still reads well.
#include <QAction>
#include <QList>
#include <QWidget>

#include <functional>
#include <vector>

using CommandActionLookup = std::function<QAction*(int id)>;

inline void addCommandItems(QWidget* target, const std::vector<int>& ids,
                            const CommandActionLookup& actionOf)
{
    const auto endsInSeparator = [target] {
        const QList<QAction*> actions = target->actions();
        return !actions.isEmpty() && actions.last()->isSeparator();
    };
    for (int id : ids) {
        if (id != 0) {
            if (QAction* action = actionOf ? actionOf(id) : nullptr)
                target->addAction(action);
        } else if (!target->actions().isEmpty() && !endsInSeparator()) {
            auto* separator = new QAction(target);
            separator->setSeparator(true);
            target->addAction(separator);
        }
    }
    if (endsInSeparator())
        delete target->actions().last();
}
