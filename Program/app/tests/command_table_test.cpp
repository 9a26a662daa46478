// The command table and its layout, without a window: ids and names are
// unique and stay what stored settings and peers know, every placed
// command exists, every command can be reached, and split buttons hold
// their own items; the framework words they send are those of the word
// table, each answered by someone.
#include "CommandTable.h"
#include "FrameworkWords.h"

#include <gtest/gtest.h>

#include "VyFramework.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace {

// Every command id the layout names, with where it was found.
std::multimap<int, std::string> placedIds()
{
    const CommandLayout& l = commandLayout();
    std::multimap<int, std::string> ids;
    auto add = [&](int id, const std::string& where) {
        if (id > 0)
            ids.emplace(id, where);
    };
    for (const RibbonCategory& c : l.ribbon)
        for (const RibbonPanel& p : c.panels)
            for (const RibbonElement& e : p.elements) {
                const std::string where = std::string(c.name) + "/" + p.name;
                add(e.id, where);
                for (int item : e.items)
                    add(item, where);
            }
    for (const CommandPlace& p : l.applicationMenu)
        add(p.id, "application menu");
    for (const CommandPlace& p : l.viewToolBar)
        add(p.id, "view toolbar");
    for (const CommandPlace& p : l.editMenu)
        add(p.id, "edit menu");
    for (const auto* list :
         {&l.quickAccess, &l.helpMenu, &l.looks, &l.treeKinds, &l.treeToolBar, &l.treeMenu,
          &l.viewpointMenu, &l.roamMenu, &l.roamListMenu, &l.documentMenu})
        for (int id : *list)
            add(id, "menu or toolbar");
    return ids;
}

} // namespace

TEST(CommandTable, IdsAndNamesAreUniqueAndFound)
{
    std::set<int> ids;
    std::set<std::string> names, keys;
    for (const Command& c : commandTable()) {
        EXPECT_TRUE(ids.insert(c.id).second) << "id " << c.id << " twice";
        EXPECT_TRUE(names.insert(c.name).second) << c.name << " twice";
        // Names are "area.command".
        const std::string name = c.name;
        EXPECT_NE(name.find('.'), std::string::npos) << name;
        EXPECT_EQ(name.find(' '), std::string::npos) << name;
        EXPECT_STRNE(c.text, "") << name;
        if (c.shortcut) {
            EXPECT_TRUE(keys.insert(c.shortcut).second) << c.shortcut << " twice";
        }
        ASSERT_EQ(findCommand(c.id), &c);
        ASSERT_EQ(findCommand(name), &c);
        EXPECT_EQ(commandId(name), c.id);
    }
    EXPECT_EQ(findCommand(0), nullptr);
    EXPECT_EQ(findCommand("view.nowhere"), nullptr);
    EXPECT_EQ(commandId(""), 0);
}

TEST(CommandTable, IdsStayWhatSettingsAndPeersKnow)
{
    // The looks are kept in the settings by id, the ribbon's split buttons
    // remember items by id, and the tree kinds are the category commands.
    const std::pair<const char*, int> known[] = {
        {"file.open", 57601},
        {"file.save", 57603},
        {"file.close", 57602},
        {"app.help", 32943},
        {"model.load", 32771},
        {"model.unload", 32772},
        {"view.standard", 32773},
        {"view.top", 32774},
        {"view.northWest", 32783},
        {"view.zoomSelection", 32792},
        {"roam.category", 32787},
        {"roam.video", 32839},
        {"select.invert", 32801},
        {"entity.transparency", 32808},
        {"light.scene", 32945},
        {"light.tunnel", 32842},
        {"section.exit", 32958},
        {"pane.classification", 221},
        {"pane.properties", 32893},
        {"pane.association", 32894},
        {"tree.integrated", 142},
        {"tree.geology", 143},
        {"tree.monitoring", 144},
        {"tree.delete", 32905},
        {"tree.hide", 32942},
        {"look.windows2000", 205},
        {"look.windows7", 219},
        {"monitor.importPoints", 32913},
        {"monitor.importData", 32914},
        {"menu.move", 32819},
        {"menu.rotate", 32820},
        {"menu.scale", 32821},
        {"model.refine", 32851},
        {"model.outlines", 32852},
        {"model.outlinesRecompute", 32853},
        {"model.outlinesDelete", 32854},
        {"entity.texture", 32805},
        {"entity.colour", 32806},
        {"entity.clearTexture", 32807},
        {"entity.reflectance", 32809},
        {"chart.onePoint", 32915},
        {"chart.inclinometer", 32923},
        {"chart.temperature", 32919},
        {"chart.rainfall", 32920},
    };
    for (const auto& k : known)
        EXPECT_EQ(commandId(k.first), k.second) << k.first;
}

TEST(CommandTable, EveryPlacedCommandExistsAndEveryCommandIsReached)
{
    const std::multimap<int, std::string> placed = placedIds();
    for (const auto& p : placed)
        EXPECT_NE(findCommand(p.first), nullptr) << p.first << " in " << p.second;
    // A command that is neither placed nor on a key could never run.
    for (const Command& c : commandTable()) {
        if (!c.handler)
            continue;
        EXPECT_TRUE(placed.count(c.id) || c.shortcut) << c.name << " is nowhere";
    }
}

TEST(CommandTable, SplitButtonsHoldTheirItems)
{
    std::map<int, std::vector<int>> splits; // split id -> its items
    for (const RibbonCategory& c : commandLayout().ribbon)
        for (const RibbonPanel& p : c.panels)
            for (const RibbonElement& e : p.elements) {
                if (e.kind != RibbonElement::Split)
                    continue;
                const Command* own = findCommand(e.id);
                ASSERT_NE(own, nullptr) << e.id;
                // The button runs its items, never a handler of its own.
                EXPECT_EQ(own->handler, nullptr) << own->name;
                EXPECT_NE(std::find(e.items.begin(), e.items.end(), e.defaultItem), e.items.end())
                    << own->name << ": its default is not one of its items";
                splits[e.id] = e.items;
            }
    for (const Command& c : commandTable()) {
        if (!c.splitOwner)
            continue;
        // An item that remembers itself does so on the button that holds it.
        ASSERT_TRUE(splits.count(c.splitOwner)) << c.name << ": no split " << c.splitOwner;
        const std::vector<int>& items = splits[c.splitOwner];
        EXPECT_NE(std::find(items.begin(), items.end(), c.id), items.end())
            << c.name << " is not on its split button";
        EXPECT_NE(c.handler, nullptr) << c.name;
    }
}

TEST(CommandTable, RulesAndTextsFitTheirCommands)
{
    for (const Command& c : commandTable()) {
        // Exclusive groups are told apart by their checked rule.
        if (c.radio) {
            EXPECT_NE(c.checked, nullptr) << c.name;
        }
        // A command that sends a framework word has a handler that sends it.
        if (c.word) {
            EXPECT_NE(c.handler, nullptr) << c.name;
        }
        // Tooltips fall back on the text, descriptions on the tooltip.
        EXPECT_STREQ(c.tooltipText(), c.tooltip ? c.tooltip : c.text) << c.name;
        EXPECT_STREQ(c.statusText(), c.description ? c.description : c.tooltipText()) << c.name;
    }
}

// The words the commands send are in the framework word table, with the
// kernel's standard views for "operView"; the shell answers its own words,
// each with a request of its own, and the table names every word once.
TEST(FrameworkWords, TheCommandsSendWordsOfTheTableAndTheShellAnswersItsOwn)
{
    std::set<std::string> texts;
    for (const words::Word& w : words::frameworkWords()) {
        EXPECT_TRUE(texts.insert(w.text).second) << w.text;
        EXPECT_EQ(w.answerer == words::Answerer::Shell, w.request != words::ShellRequest::None)
            << w.text;
        EXPECT_TRUE(!w.optional || w.answerer == words::Answerer::Shell) << w.text;
    }
    for (const Command& c : commandTable()) {
        if (!c.word)
            continue;
        const words::Word* w = words::findWord(QString::fromUtf8(c.word));
        ASSERT_NE(w, nullptr) << c.name << ": " << c.word;
        if (std::string(w->text) == "operView") {
            const QString view = QString::fromUtf8(c.word).section(QLatin1Char(' '), 1).trimmed();
            EXPECT_GE(vyStandardViewIndex(view.toStdWString().c_str()), 0) << c.name;
        }
    }
    // A word is found by its first field only, and nothing else is.
    ASSERT_NE(words::findWord(QStringLiteral("  Drag_Start plane_x")), nullptr);
    EXPECT_EQ(words::findWord(QStringLiteral("  Drag_Start plane_x"))->request,
              words::ShellRequest::SectionStart);
    EXPECT_EQ(words::findWord(QStringLiteral("Drag_Starts")), nullptr);
    EXPECT_EQ(words::findWord(QString()), nullptr);
    EXPECT_EQ(vyStandardViewIndex(L"leftfront"), 6);
    EXPECT_EQ(vyStandardViewIndex(L"Top"), -1);
    EXPECT_EQ(vyStandardViewIndex(nullptr), -1);
}

// A mistyped name given to the frame's runCommand or action would run
// nothing, or find no action, without a word: every name the shell, its
// tests and the benchmarks run or look up that way is one of the table (the
// one unknown name is the tests' own, to show it runs nothing).
TEST(CommandTable, TheNamesTheSourcesRunAreCommands)
{
    namespace fs = std::filesystem;
    const std::regex call(R"re(\b(?:runCommand|action)\(\s*"([^"]*)"\s*\))re");
    int found = 0;
    for (const char* folder : {"Program/app", "bench"}) {
        const fs::path root = fs::path(ORVISTA_SOURCE_DIR) / folder;
        ASSERT_TRUE(fs::is_directory(root)) << root;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            std::ifstream in(e.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number)
                for (std::sregex_iterator m(line.begin(), line.end(), call), end; m != end; ++m) {
                    ++found;
                    const std::string name = (*m)[1];
                    if (name != "view.nowhere")
                        EXPECT_NE(findCommand(name), nullptr)
                            << e.path().string() << ":" << number << ": \"" << name << "\"";
                }
        }
    }
    // The shell's tests run a good many commands by name.
    EXPECT_GT(found, 100);
}
