// The association pane's viewpoint tree filled from the ViewPoint section
// of a project index holding 10^3 records (100 folders of 9 viewpoints): the records read from the
// text and one tree item made per record. Against it, a plain tree widget filled with as many
// labelled items in the same nesting (the floor any tree pays). The goal: the pane's tree full in
// under 100 ms.
#include "AssociationPane.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <string>

namespace {

QApplication* app()
{
    static QApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "OrvistaViewpointTreeBench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return instance;
}

// The section text of 100 folders of 9 viewpoints.
QString sectionText()
{
    association::ViewpointTree tree;
    for (int f = 0; f < 100; ++f) {
        association::ViewpointNode* folder = tree.add(ViewPointRecord(), true, nullptr);
        for (int v = 0; v < 9; ++v)
            tree.add(ViewPointRecord(), false, folder);
    }
    return QString::fromStdWString(tree.sectionXml());
}

void BM_PaneTreeFromSection(benchmark::State& state)
{
    app();
    const QString text = sectionText();
    AssociationPane pane(nullptr, {}, nullptr);
    for (auto _ : state) {
        pane.loadViewPointsXml(text);
        benchmark::DoNotOptimize(pane.viewpointTree()->topLevelItemCount());
    }
    if (pane.viewpoints().size() != 1000 || pane.viewpointTree()->topLevelItemCount() != 100)
        state.SkipWithError("the tree does not hold the section's viewpoints");
}
BENCHMARK(BM_PaneTreeFromSection)->Unit(benchmark::kMillisecond);

// The records alone, read from the text (no widgets).
void BM_RecordsFromSection(benchmark::State& state)
{
    const std::wstring text = sectionText().toStdWString();
    association::ViewpointTree tree;
    for (auto _ : state) {
        tree.loadSectionXml(text);
        benchmark::DoNotOptimize(tree.size());
    }
}
BENCHMARK(BM_RecordsFromSection)->Unit(benchmark::kMillisecond);

void BM_PlainTreeItems(benchmark::State& state)
{
    app();
    QTreeWidget tree;
    for (auto _ : state) {
        tree.setUpdatesEnabled(false);
        tree.clear();
        for (int f = 0; f < 100; ++f) {
            auto* folder = new QTreeWidgetItem(&tree, {QStringLiteral("文件夹(%1)").arg(f)});
            for (int v = 0; v < 9; ++v)
                new QTreeWidgetItem(folder, {QStringLiteral("视点(%1)").arg(v)});
        }
        tree.setUpdatesEnabled(true);
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
}
BENCHMARK(BM_PlainTreeItems)->Unit(benchmark::kMillisecond);

} // namespace
