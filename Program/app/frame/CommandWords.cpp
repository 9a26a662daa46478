/*
 * Registers the shell's own words as commands of the framework and routes them all to one stored
 * handler. A word's position in shellWords() links the two sides: word i is added with table[i],
 * the function runWord<i>, which looks the word up again by that number when it runs. Registration
 * has to come first, since it stores the handler, and unregistering empties it again.
 */
#include "CommandWords.h"

#include "FrameworkWords.h"

#include <VyEdCommand.h>
#include <VyRxDictionary.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr const wchar_t* kGroup = L"ORVISTA_VIEW";

// The shell's own words of the framework word table, in its order.
const std::vector<const words::Word*>& shellWords()
{
    static const std::vector<const words::Word*> list = [] {
        std::vector<const words::Word*> own;
        for (const words::Word& w : words::frameworkWords())
            if (w.answerer == words::Answerer::Shell)
                own.push_back(&w);
        return own;
    }();
    return list;
}
// The framework calls a command without arguments: one function per word,
// up to this many words.
constexpr int kWordCapacity = 48;

std::function<void(const QString&, const QString&)>& handler()
{
    static std::function<void(const QString&, const QString&)> h;
    return h;
}

// The argument text of the running command: its fields joined by commas.
QString argumentText()
{
    QString text;
    wchar_t* field = nullptr;
    // A result of 1 asks for another field; any other result ends the loop after its field, if
    // there is one, is added. Fields "a" and "b" give "a,b".
    for (int more = 1; more == 1;) {
        more = vyedGetString(nullptr, 0, &field);
        if (!field)
            break;
        if (!text.isEmpty())
            text += QLatin1Char(',');
        text += QString::fromWCharArray(field);
        field = nullptr;
    }
    return text;
}

template <int N> void runWord()
{
    // Slots beyond the last word, and calls made while no handler is stored, do nothing.
    if (handler() && N < static_cast<int>(shellWords().size()))
        handler()(QString::fromLatin1(shellWords()[N]->text), argumentText());
}

template <int... N> constexpr auto makeTable(std::integer_sequence<int, N...>)
{
    return std::array<VyRxFunctionPtr, sizeof...(N)>{&runWord<N>...};
}

VyEdCommandStack* commandStack()
{
    VyRxDictionary* registry = vyrxSysRegistry();
    return registry ? VyEdCommandStack::cast(registry->at(L"CAD_REGISTERED_COMMANDS")) : nullptr;
}

} // namespace

bool registerCommandWords(std::function<void(const QString&, const QString&)> run)
{
    VyEdCommandStack* stack = commandStack();
    if (!stack)
        return false;
    handler() = std::move(run);
    static const auto table = makeTable(std::make_integer_sequence<int, kWordCapacity>());
    const std::vector<const words::Word*>& own = shellWords();
    // Checked before the first addCommand, so a list of more than 48 words registers none of them.
    if (own.size() > table.size())
        return false;
    for (size_t i = 0; i < own.size(); ++i) {
        const std::wstring local = QString::fromLatin1(own[i]->text).toStdWString();
        // Skipping does not shift the later words, because i counts skipped ones too and table[i]
        // still matches own[i].
        if (own[i]->optional && stack->lookupCmd(local.c_str(), false))
            continue;
        const std::wstring global = L"ORV_" + local;
        stack->addCommand(kGroup, global.c_str(), local.c_str(), 0, table[i]);
    }
    return true;
}

void unregisterCommandWords()
{
    if (VyEdCommandStack* stack = commandStack())
        stack->removeGroup(kGroup);
    handler() = nullptr;
}
