/*
 * Builds the shell's table of commands and the layout that places them in the ribbon, menus and
 * toolbars, and finds a command by its id or its name. A command is one row that joins texts,
 * shortcut and icon to the handler it runs and the rules for its enabled state, check mark and
 * label. The layout refers to commands by id only, so an id listed there needs a row in the table
 * to mean anything. Table, layout and both lookup indexes are function-local statics, built at
 * first use and constant afterwards. The indexes point into the table, which therefore has to stay
 * in place for the rest of the run.
 */
#include "CommandTable.h"

#include "CommandHandlers.h"

#include <unordered_map>

using namespace cmd;
using namespace handlers;

namespace {

// A row of the table, filled in by chained setters.
struct Row : Command {
    // Takes what a row can hardly do without; the setters below add the rest, and a field no
    // setter touches keeps the default Command gives it. The tooltip may stay null, as it does for
    // kAppAbout and for the rows that own a split button.
    Row(int commandId, const char* commandName, const char* commandText,
        const char* commandTooltip = nullptr)
    {
        id = commandId;
        name = commandName;
        text = commandText;
        tooltip = commandTooltip;
    }
    // Sets what the command runs. The handler receives the row as well as the shell, so one
    // function can serve many rows and tell them apart by id or word: printView serves print,
    // quick print and preview. The rows that own a split button, such as kViewSplit, set no
    // handler here; their items carry the handlers.
    Row& runs(CommandHandler h)
    {
        handler = h;
        return *this;
    }
    // A longer text beside the tooltip, kept in a field of its own. In the table it goes with
    // items of split buttons: kViewTop has the tooltip "视图：俯视" and the description "俯视视图。".
    Row& describes(const char* d)
    {
        description = d;
        return *this;
    }
    // Records on an item which split button owns it, with an optional label for that button. It
    // does not put the item into the drop-down; split() in buildLayout does, so an item normally
    // needs both. The section items appear only in the layout, because choosing one must not
    // change what their button remembers. The view and elevation items pass a label; the other
    // splits leave it null.
    Row& inSplit(int owner, const char* ownerLabel = nullptr)
    {
        splitOwner = owner;
        splitLabel = ownerLabel;
        return *this;
    }
    // The command word for the handler to send. The rows using it run sendWord or section, and one
    // handler can serve them all because the word differs per row. The text is kept exactly as
    // written, including the trailing space in words such as "ModeTrans ", so do not trim it when
    // editing a row.
    Row& sends(const char* w)
    {
        word = w;
        return *this;
    }
    // The shortcut in its written form, such as "Ctrl+S". Only F1 for the help passes true for
    // everywhere; the Ctrl shortcuts leave it false.
    Row& key(const char* k, bool everywhere = false)
    {
        shortcut = k;
        appWideShortcut = everywhere;
        return *this;
    }
    // Names the icon. Only the six commands of the tree toolbar set one, so a command added to
    // that toolbar should get a picture as well.
    Row& picture(const char* name)
    {
        icon = name;
        return *this;
    }
    // The rule that decides whether the command is offered; a row without this call keeps
    // Command's default. The rule gets the row too, though the ones used here mostly ask about a
    // state of the shell, such as notPlaying for the two recording commands.
    Row& enabledWhen(CommandRule r)
    {
        enabled = r;
        return *this;
    }
    // The rule that decides the check mark. Pass true for exclusive when the row is one of a group
    // of which one is in use, as the looks, the tree kinds and the chart kinds do. The pane
    // toggles leave it false, since several panes can be shown together.
    Row& checkedWhen(CommandRule r, bool exclusive = false)
    {
        checked = r;
        radio = exclusive;
        return *this;
    }
    // For a label that changes with the shell's state: pauseLabel and hideLabel are the two in
    // use. The function gets no row, so each such command needs one of its own. The fixed text
    // given to the constructor stays in the row beside it.
    Row& labelled(CommandLabel l)
    {
        label = l;
        return *this;
    }
};

// A look: one of an exclusive group, checked while it is in use.
Row lookRow(int id, const char* name, const char* text)
{
    // Returns by value on purpose: the setters hand back a reference to the temporary Row, which
    // is gone once this statement ends. The copy is taken before that, whereas returning Row&
    // would leave a dangling reference.
    return Row(id, name, text).runs(look).checkedWhen(lookInUse, true);
}

// Builds the rows in the order they are written. Each id and each name must occur once, because
// the lookups keep the first row of a duplicate and the later one could not be found. A row alone
// gives a command no place on the screen; buildLayout does that. Two ids may share text and
// handler, as kMove and kMoveFromMenu do, when the handler has to be able to tell where the
// command came from.
std::vector<Command> buildTable()
{
    // Every chain of setters ends in a reference to a temporary Row that lives until its array
    // element has been copied from it, so nothing may keep that reference longer. New and Close
    // both run closeModel, but the handler still sees from the row which of the two was chosen.
    const Row rows[] = {
        // The application and its files.
        Row(kFileNew, "file.new", "新建", "创建新文档").key("Ctrl+N").runs(closeModel),
        Row(kFileOpen, "file.open", "打开(&O)...", "打开现有文档").key("Ctrl+O").runs(openFile),
        Row(kFileClose, "file.close", "关闭(&C)", "关闭当前模型").runs(closeModel),
        Row(kFileSave, "file.save", "保存(&S)", "将当前工程保存为工程文件")
            .key("Ctrl+S")
            .runs(saveProject),
        Row(kFilePrint, "file.print", "打印(&P)...", "打印视图的画面")
            .key("Ctrl+P")
            .runs(printView),
        Row(kFilePrintQuick, "file.printQuick", "快速打印", "在默认打印机上打印视图的画面")
            .runs(printView),
        Row(kFilePrintPreview, "file.printPreview", "打印预览", "预览要打印的视图画面")
            .runs(printView),
        Row(kAppExit, "app.exit", "退出(&X)", "退出应用程序").runs(exitProgram),
        Row(kAppAbout, "app.about", "关于......").runs(about),
        Row(kHelp, "app.help", "帮助      F1").key("F1", true).runs(help),

        // The document's models.
        Row(kLoadModel, "model.load", "加载", "将模型文件加载到当前模型中").runs(loadModels),
        Row(kLoadGeology, "model.loadGeology", "地质模型", "将地质模型文件加载到当前模型中")
            .runs(loadModels),
        Row(kUnloadModel, "model.unload", "卸载", "卸载分类树中选中的模型")
            .runs(unloadModel)
            .enabledWhen(unloadOffered),
        Row(kTerrainImage, "model.terrainImage", "地表影像", "将地表影像贴到地表地形面上")
            .runs(terrainImage),
        Row(kDeliveryFolder, "model.deliveryFolder", "数字化成果", "加载数字化交付成果文件夹")
            .runs(deliveryFolder),
        Row(kImportMonitorPoints, "monitor.importPoints", "导入监测点", "从工作簿导入监测点模型")
            .runs(importMonitorPoints),
        Row(kImportMonitorData, "monitor.importData", "导入监测数据", "从工作簿导入监测数据")
            .runs(importMonitorData),
        Row(kPublish, "model.publish", "发布", "将模型发布为轻量化文件").runs(publish),
        Row(kPublishPerLayer, "model.publishPerLayer", "分层发布",
            "按模型图层发布为轻量化文件(CIM)")
            .runs(publish),

        // Standard views: items of the split button "视图".
        Row(kViewSplit, "view.standard", "视图"),
        Row(kViewTop, "view.top", "俯视", "视图：俯视")
            .describes("俯视视图。")
            .inSplit(kViewSplit, "视图")
            .sends("operView top")
            .runs(sendWord),
        Row(kViewBottom, "view.bottom", "仰视", "视图：仰视")
            .describes("仰视视图。")
            .inSplit(kViewSplit, "视图")
            .sends("operView bottom")
            .runs(sendWord),
        Row(kViewLeft, "view.left", "左视", "视图：左视")
            .describes("左视视图。")
            .inSplit(kViewSplit, "视图")
            .sends("operView left")
            .runs(sendWord),
        Row(kViewRight, "view.right", "右视", "视图：右视")
            .describes("右视视图。")
            .inSplit(kViewSplit, "视图")
            .sends("operView right")
            .runs(sendWord),
        Row(kViewFront, "view.front", "前视", "视图：前视")
            .describes("前视视图。")
            .inSplit(kViewSplit, "视图")
            .sends("operView front")
            .runs(sendWord),
        Row(kViewBack, "view.back", "后视", "视图：后视")
            .describes("后视视图。")
            .inSplit(kViewSplit, "视图")
            .sends("operView back")
            .runs(sendWord),
        Row(kViewSouthWest, "view.southWest", "西南等轴测", "视图：西南等轴测")
            .describes("西南等轴测视图。")
            .inSplit(kViewSplit, "视图")
            .sends("operView leftfront")
            .runs(sendWord),
        Row(kViewSouthEast, "view.southEast", "东南等轴测", "视图：东南等轴测")
            .describes("东南等轴测视图。")
            .inSplit(kViewSplit, "视图")
            .sends("operView rightfront")
            .runs(sendWord),
        Row(kViewNorthEast, "view.northEast", "东北等轴测", "视图：东北等轴测视图")
            .describes("东北等轴测视图。")
            .inSplit(kViewSplit, "视图")
            .sends("operView rightback")
            .runs(sendWord),
        Row(kViewNorthWest, "view.northWest", "西北等轴测", "视图：西北等轴测视图")
            .describes("西北等轴测视图。")
            .inSplit(kViewSplit, "视图")
            .sends("operView leftback")
            .runs(sendWord),

        // Navigation and zoom.
        Row(kOrbitSplit, "view.orbitModes", "约束观察"),
        Row(kOrbitConstrained, "view.orbitConstrained", "约束观察", "受约束的动态观察")
            .describes("围绕上方向矢量旋转模型，就好像坐在转盘上一样。")
            .inSplit(kOrbitSplit)
            .sends("ModeEngageRotate")
            .runs(sendWord),
        Row(kOrbitFree, "view.orbit", "动态观察", "动态观察")
            .describes("围绕模型的焦点移动相机。")
            .inSplit(kOrbitSplit)
            .sends("ModeDynamicRotate")
            .runs(sendWord),
        Row(kPan, "view.pan", "平移", "平移视图").sends("ModeTrans ").runs(sendWord),
        Row(kZoomSplit, "view.zoomModes", "缩放"),
        Row(kZoomWindow, "view.zoomWindow", "窗口", "缩放窗口")
            .describes("缩放显示矩形窗口制定的区域。")
            .inSplit(kZoomSplit)
            .sends("ModeFrameScale ")
            .runs(sendWord),
        Row(kZoomInOut, "view.zoom", "缩放", "放大/缩小")
            .describes("更改模型的缩放比例。")
            .inSplit(kZoomSplit)
            .sends("ModeadjustEye")
            .runs(sendWord),
        Row(kZoomSelection, "view.zoomSelection", "对象", "缩放选定对象")
            .describes("缩放相机以使选定项目填充场景视图。")
            .inSplit(kZoomSplit)
            .runs(zoomSelection),
        Row(kZoomAll, "view.zoomAll", "全部", "缩放全部")
            .describes("缩小以显示整个场景。")
            .inSplit(kZoomSplit)
            .runs(zoomAll),

        // Roaming: the first shows or hides the roam category.
        Row(kRoamCategory, "roam.category", "漫游", "在模型中移动相机，就像在其中漫游一样。")
            .runs(roam),
        Row(kRoamRecord, "roam.record", "开始录制")
            .runs(roam)
            .enabledWhen(notPlaying)
            .checkedWhen(recording),
        Row(kRoamStopRecording, "roam.stopRecording", "停止录制")
            .runs(roam)
            .enabledWhen(notPlaying),
        Row(kRoamPlay, "roam.play", "开始播放")
            .runs(roam)
            .enabledWhen(notRecording)
            .checkedWhen(playing),
        Row(kRoamPause, "roam.pause", "暂停", "暂停或继续播放")
            .runs(roam)
            .enabledWhen(notRecording)
            .checkedWhen(paused)
            .labelled(pauseLabel),
        Row(kRoamRestart, "roam.restart", "重新开始播放").runs(roam).enabledWhen(notRecording),
        Row(kRoamStop, "roam.stop", "停止播放").runs(roam).enabledWhen(notRecording),
        Row(kRoamVideo, "roam.video", "视频输出", "将选定的漫游输出为视频").runs(roam),
        Row(kRoamImport, "roam.import", "导入", "导入漫游路线文件").runs(roam),
        Row(kRoamEditInfo, "roam.editInfo", "修改信息", "修改漫游的名称和备注").runs(roam),
        Row(kRoamDelete, "roam.delete", "删除", "删除选定的漫游").runs(roam),

        // Selection and search.
        Row(kSelectSplit, "select.modes", "选择"),
        Row(kSelectPick, "select.pick", "选择", "选择")
            .describes("通过单击鼠标选择项目。")
            .inSplit(kSelectSplit)
            .sends("ModePick")
            .runs(sendWord),
        Row(kSelectWindow, "select.window", "框选", "框选")
            .describes("选择矩形区域内的项目。")
            .inSplit(kSelectSplit)
            .sends("ModeFrameSaw")
            .runs(sendWord),
        Row(kSelectAllSplit, "select.allModes", "全部选择"),
        Row(kSelectAll, "select.all", "全部选择", "全部选择")
            .describes("选择场景中的所有项目。")
            .inSplit(kSelectAllSplit)
            .sends("_HighlightAll ")
            .runs(sendWord),
        Row(kSelectInvert, "select.invert", "反向选择", "反向选择")
            .describes("取消选择所有选定项目并选择所有未选定项目。")
            .inSplit(kSelectAllSplit)
            .sends("_purlselect ")
            .runs(sendWord),
        Row(kCentreSelection, "select.centre", "居中显示", "居中显示选定实体")
            .runs(centreSelection),
        Row(kFind, "select.find", "查找实体", "按名称或编号查找实体").runs(find),
        Row(kShowHiddenTemporarily, "select.showHidden", "临时全显", "临时显示通用图层中隐藏的实体")
            .runs(showHiddenTemporarily)
            .checkedWhen(hiddenShownTemporarily),
        Row(kEntityLabels, "select.labels", "实体文字", "显示/隐藏实体文字")
            .runs(entityLabels)
            .checkedWhen(labelsShown),

        // Display.
        Row(kTransparency, "entity.transparency", "透明度：", "选定实体的透明度")
            .runs(entitySlider),
        Row(kLegend, "view.legend", "图例", "图例").runs(legend).checkedWhen(legendShown),
        Row(kShadeSplit, "view.shadeModes", "着色"),
        Row(kShaded, "view.shaded", "着色", "着色")
            .describes("使用着色曲面显示几何图形，不包含纹理。")
            .inSplit(kShadeSplit)
            .sends("ModeShader")
            .runs(sendWord),
        Row(kWireframe, "view.wireframe", "网格", "网格")
            .describes("使用网格显示几何图形。")
            .inSplit(kShadeSplit)
            .sends("ModeLine")
            .runs(sendWord),
        // The section button runs its remembered item; its items do not
        // change it.
        Row(kSectionSplit, "section.modes", "截面剖切"),
        Row(kSectionBox, "section.box", "盒状剖切").sends("Drag_Start box").runs(section),
        Row(kSectionPlaneX, "section.planeX", "X平面剖切")
            .sends("Drag_Start plane_x")
            .runs(section),
        Row(kSectionPlaneY, "section.planeY", "Y平面剖切")
            .sends("Drag_Start plane_y")
            .runs(section),
        Row(kSectionPlaneZ, "section.planeZ", "Z平面剖切")
            .sends("Drag_Start plane_z")
            .runs(section),
        Row(kSectionExit, "section.exit", "退出剖切状态").sends("Drag_Stop").runs(section),
        Row(kLightSplit, "light.modes", "场景光"),
        Row(kLightSun, "light.sun", "日光", "日光")
            .describes("适合倾斜摄影的光源。")
            .inSplit(kLightSplit)
            .runs(light),
        Row(kLightScene, "light.scene", "场景光", "场景光")
            .describes("适合建筑场景的光源。")
            .inSplit(kLightSplit)
            .runs(light),
        Row(kLightTunnel, "light.tunnel", "隧洞光", "隧洞光")
            .describes("适合隧洞的光源。")
            .inSplit(kLightSplit)
            .runs(light),
        Row(kSkyBox, "background.skyBox", "设定", "设定天空盒").runs(skyBox),
        Row(kNoSkyBox, "background.noSkyBox", "取消", "取消天空盒").runs(noSkyBox),
        Row(kBackgroundColour, "background.colour", "背景颜色", "背景颜色").runs(backgroundColour),
        Row(kDistance, "measure.distance", "距离", "测量两点间的距离")
            .sends("ModeCatch")
            .runs(sendWord),

        // The entities' edits: the selection follows a dragger.
        Row(kMove, "edit.move", "移动", "移动选定的实体").runs(dragSelection),
        Row(kRotate, "edit.rotate", "旋转", "旋转选定的实体").runs(dragSelection),
        Row(kScale, "edit.scale", "缩放", "缩放选定的实体").runs(dragSelection),
        Row(kMoveFromMenu, "menu.move", "移动", "移动选定的实体").runs(dragSelection),
        Row(kRotateFromMenu, "menu.rotate", "旋转", "旋转选定的实体").runs(dragSelection),
        Row(kScaleFromMenu, "menu.scale", "缩放", "缩放选定的实体").runs(dragSelection),
        Row(kCancelEdits, "edit.cancel", "取消编辑", "撤销选定实体的移动、旋转和缩放")
            .runs(cancelEdits),
        Row(kTypeCode, "entity.typeCode", "类型编码", "设置选定实体的类型编码").runs(typeCode),

        // Geology display and model processing.
        Row(kRockCategory, "geology.rockCategory", "岩土类别", "按岩土类别设置地质体的颜色")
            .runs(rockCategory),
        Row(kExplode, "geology.explode", "爆炸图", "展开或收拢地质体")
            .runs(explode)
            .checkedWhen(exploded),
        Row(kRebuildSurface, "model.rebuildSurface", "表面重建", "重建选定网格实体的表面")
            .runs(rebuildSurface),
        Row(kShowColour, "geology.colour", "颜色", "以颜色显示地质体").runs(displayMode),
        Row(kShowTexture, "geology.texture", "纹理", "以纹理显示地质体").runs(displayMode),
        Row(kShowPhoto, "geology.photo", "照片", "以照片显示地质体").runs(displayMode),
        // Solid booleans: the first selected body takes the result.
        Row(kSolidUnion, "solid.union", "实体并集", "将第二个选定实体并入第一个实体")
            .runs(solidBoolean),
        Row(kSolidDifference, "solid.difference", "实体差集", "从第一个选定实体中减去第二个实体")
            .runs(solidBoolean),
        Row(kSolidIntersection, "solid.intersection", "实体交集",
            "第一个选定实体只保留与第二个实体共有的部分")
            .runs(solidBoolean),
        // The geology cut: a cut plane or grid placed on a chosen model,
        // moved or turned, then the cut.
        Row(kCutHorizontal, "geocut.horizontal", "水平", "按高程水平剖切地质模型").runs(geologyCut),
        Row(kCutVertical, "geocut.vertical", "竖直", "竖直剖切地质模型").runs(geologyCut),
        Row(kCutInclined, "geocut.inclined", "斜面", "按斜面剖切地质模型").runs(geologyCut),
        Row(kCutGrid, "geocut.grid", "栅格", "按栅格剖切地质模型").runs(geologyCut),
        Row(kCutMovePlane, "geocut.movePlane", "移动剖切面", "拖动剖切面移动").runs(geologyCut),
        Row(kCutRotatePlane, "geocut.rotatePlane", "旋转剖切面", "拖动剖切面旋转").runs(geologyCut),
        Row(kCutStart, "geocut.start", "开始剖切", "按剖切面剖切模型").runs(geologyCut),
        Row(kCutExit, "geocut.exit", "退出剖切", "退出剖切状态").runs(geologyCut),
        Row(kRefine, "model.refine", "细腻", "重新计算选定实体的法线，使表面显示更细腻")
            .runs(refine),
        Row(kOutlines, "model.outlines", "x显示框线", "显示或隐藏多网格实体的框线")
            .runs(outlines)
            .checkedWhen(outlinesShown),
        Row(kOutlinesRecompute, "model.outlinesRecompute", "重算框线", "重新计算选定实体的框线")
            .runs(outlines),
        Row(kOutlinesDelete, "model.outlinesDelete", "删除框线", "删除选定实体的框线")
            .runs(outlines),

        // The selection's appearance.
        Row(kEntityTexture, "entity.texture", "贴图", "将图像附加到实体上。").runs(entityTexture),
        Row(kClearEntityTexture, "entity.clearTexture", "清除贴图", "清除选定实体的贴图")
            .runs(clearEntityTexture),
        Row(kEntityColour, "entity.colour", "颜色", "选定实体的颜色").runs(entityColour),
        Row(kEntityReflectance, "entity.reflectance", "反光度：", "反光度度").runs(entitySlider),
        // The monitoring charts: the kind of the next charts drawn, and
        // at most one of the temperature and rainfall series.
        Row(kChartOnePoint, "chart.onePoint", "单幅单点")
            .runs(chartKind)
            .checkedWhen(chartKindShown, true),
        Row(kChartSeveralPoints, "chart.severalPoints", "单幅多点")
            .runs(chartKind)
            .checkedWhen(chartKindShown, true),
        Row(kChartHorizontal, "chart.horizontal", "水平分布图")
            .runs(chartKind)
            .checkedWhen(chartKindShown, true),
        Row(kChartVertical, "chart.vertical", "垂直分布图")
            .runs(chartKind)
            .checkedWhen(chartKindShown, true),
        Row(kChartInclinometer, "chart.inclinometer", "测斜分布图")
            .runs(chartKind)
            .checkedWhen(chartKindShown, true),
        Row(kChartSettings, "chart.settings", "设置").runs(chartSettings),
        Row(kChartTemperature, "chart.temperature", "气温", "显示/隐藏气温过程线")
            .runs(environmentSeries)
            .checkedWhen(environmentSeriesShown),
        Row(kChartRainfall, "chart.rainfall", "降雨量", "显示/隐藏降雨量")
            .runs(environmentSeries)
            .checkedWhen(environmentSeriesShown),

        // Field graphs: the elevation's from its split button, the index's
        // and the monitoring points'.
        Row(kElevationSplit, "field.elevation", "高程"),
        Row(kElevationCloud, "field.elevationCloud", "云图", "高程：云图")
            .describes("显示以高程为参数的模型云图。")
            .inSplit(kElevationSplit, "高程")
            .runs(fieldGraph),
        Row(kElevationPatches, "field.elevationPatches", "色斑图", "高程：色斑图")
            .describes("显示以高程为参数的模型色斑图。")
            .inSplit(kElevationSplit, "高程")
            .runs(fieldGraph),
        Row(kElevationContoursCloud, "field.elevationContoursCloud", "等高线+云图",
            "高程：等高线+云图")
            .describes("显示以高程为参数的模型云图等高线叠加效果。")
            .inSplit(kElevationSplit, "高程")
            .runs(fieldGraph),
        Row(kElevationContoursPatches, "field.elevationContoursPatches", "等高线+色斑图",
            "高程：等高线+色斑图")
            .describes("显示以高程为参数的模型色斑图等高线叠加效果。")
            .inSplit(kElevationSplit, "高程")
            .runs(fieldGraph),
        Row(kPhysicalIndex, "field.physicalIndex", "物理力学指标").runs(fieldGraph),
        Row(kMonitoringFieldGraph, "field.monitoring", "场图分析").runs(fieldGraph),
        // The analyses of the monitoring observations.
        Row(kAnalysisCurrent, "monitor.analysisCurrent", "数据分析").runs(monitorAnalysis),
        Row(kAnalysisCharacteristic, "monitor.analysisCharacteristic", "特征值分析")
            .runs(monitorAnalysis),
        Row(kAnalysisTimeEffect, "monitor.analysisTimeEffect", "时效分析").runs(monitorAnalysis),
        Row(kAnalysisRegression, "monitor.analysisRegression", "回归分析").runs(monitorAnalysis),

        // Panes and the classification trees.
        Row(kClassPane, "pane.classification", "分类", "显示/隐藏模型分类视图")
            .runs(togglePane)
            .checkedWhen(paneShown),
        Row(kPropertiesPane, "pane.properties", "属性", "显示/隐藏属性窗口")
            .runs(togglePane)
            .checkedWhen(paneShown),
        Row(kAssociationPane, "pane.association", "关联", "显示/隐藏附属关联窗口")
            .runs(togglePane)
            .checkedWhen(paneShown),
        // The association pane's viewpoints and documents.
        Row(kViewpointNew, "viewpoint.new", "新建视点", "将当前视图保存为视点").runs(association),
        Row(kViewpointNewFolder, "viewpoint.newFolder", "新建分类", "新建视点文件夹")
            .runs(association),
        Row(kViewpointApply, "viewpoint.apply", "应用视点", "将视图转到选定的视点")
            .runs(association),
        Row(kViewpointRename, "viewpoint.rename", "重命名", "重命名选定的视点或文件夹")
            .runs(association),
        Row(kViewpointDelete, "viewpoint.delete", "删除视点", "删除选定的视点或文件夹")
            .runs(association),
        Row(kDocumentAttach, "document.attach", "附加文档", "将文档或链接附加到选定的实体")
            .runs(association),
        Row(kDocumentOpen, "document.open", "查看文档", "打开选定的文档").runs(association),
        Row(kDocumentDelete, "document.delete", "删除文档", "删除选定的文档").runs(association),
        Row(kDocumentLocate, "document.locate", "定位实体", "选中并居中显示文档所附的实体")
            .runs(association),
        Row(kDocumentShowAll, "document.showAll", "显示所有文档",
            "显示所有文档或只显示选中实体的文档")
            .runs(association)
            .checkedWhen(allDocumentsShown),
        Row(kDeliveryPane, "pane.delivery", "构件", "显示/隐藏模型构件视图")
            .runs(togglePane)
            .checkedWhen(paneShown),
        Row(kMaterialBrowser, "tools.materials", "材质浏览器", "浏览和整理材质库中的材质")
            .runs(materialBrowser),
        Row(kSchemeEditor, "tools.colourSchemes", "颜色方案", "编辑颜色方案").runs(schemeEditor),
        Row(kTreeIntegrated, "tree.integrated", "集成展示")
            .runs(treeKind)
            .checkedWhen(treeKindShown, true),
        Row(kTreeGeology, "tree.geology", "地质模型")
            .runs(treeKind)
            .checkedWhen(treeKindShown, true),
        Row(kTreeMonitoring, "tree.monitoring", "监测模型")
            .runs(treeKind)
            .checkedWhen(treeKindShown, true),
        Row(kTreeNew, "tree.new", "新建", "新建分类目录").picture("tree-new").runs(treeCommand),
        Row(kTreeDelete, "tree.delete", "删除", "删除目录")
            .picture("tree-delete")
            .runs(treeCommand),
        Row(kTreeMoveTop, "tree.moveTop", "置顶", "移到同级的最前")
            .picture("tree-top")
            .runs(treeCommand),
        Row(kTreeMoveUp, "tree.moveUp", "上移", "上移一位").picture("tree-up").runs(treeCommand),
        Row(kTreeMoveDown, "tree.moveDown", "下移", "下移一位")
            .picture("tree-down")
            .runs(treeCommand),
        Row(kTreeMoveBottom, "tree.moveBottom", "置底", "移到同级的最后")
            .picture("tree-bottom")
            .runs(treeCommand),
        Row(kTreeRename, "tree.rename", "重命名", "重命名选定的目录").runs(treeCommand),
        Row(kTreeHide, "tree.hide", "隐藏", "隐藏或显示选定的目录")
            .runs(treeCommand)
            .labelled(hideLabel),

        // Application looks (kept in the settings).
        lookRow(kLookWindows2000, "look.windows2000", "Windows 2000"),
        lookRow(kLookOfficeXP, "look.officeXP", "Office XP"),
        lookRow(kLookWindowsXP, "look.windowsXP", "Windows XP"),
        lookRow(kLookOffice2003, "look.office2003", "Office 2003"),
        lookRow(kLookVS2005, "look.visualStudio2005", "Visual Studio 2005"),
        lookRow(kLookVS2008, "look.visualStudio2008", "Visual Studio 2008"),
        lookRow(kLookOffice2007Blue, "look.office2007Blue", "Office 2007 (蓝色样式)"),
        lookRow(kLookOffice2007Black, "look.office2007Black", "Office 2007 (黑色样式)"),
        lookRow(kLookOffice2007Silver, "look.office2007Silver", "Office 2007 (银色样式)"),
        lookRow(kLookOffice2007Aqua, "look.office2007Aqua", "Office 2007 (水绿色样式)"),
        lookRow(kLookWindows7, "look.windows7", "Windows 7"),
    };
    // Copies only the Command part of each Row. Nothing is lost, because Row adds setters and no
    // data of its own; a field added to Row rather than to Command would silently be cut off here.
    return std::vector<Command>(std::begin(rows), std::end(rows));
}

// Sets out where the commands appear. It works with ids alone and never looks into the table, so
// an id without a row is not noticed here. In the plain id lists a 0 stands for a separator, as
// addCommandItems reads it, so no command may have the id 0.
CommandLayout buildLayout()
{
    using E = RibbonElement;
    // Leaves kind untouched and so relies on a plain button being RibbonElement's default; the
    // other helpers set theirs. The label is for wording that differs from the row's text:
    // kFileOpen reads "打开" here, while its row says "打开(&O)..." for menus. Without one the label
    // is null.
    auto button = [](int id, const char* label = nullptr) {
        E e;
        e.id = id;
        e.label = label;
        return e;
    };
    // The id is the owning row, which has no handler, and the items are the rows that run
    // something. The default item must be one of the items, but it need not be the first: the view
    // split lists kViewTop first and starts with kViewSouthWest, its seventh.
    auto split = [](int id, std::vector<int> items, int defaultItem) {
        E e;
        e.kind = E::Split;
        e.id = id;
        e.items = std::move(items);
        e.defaultItem = defaultItem;
        return e;
    };
    // A menu button is not a command: it has no row and its id is left at the default, so the
    // label given here is its only text and must not be null.
    auto menu = [](const char* label, std::vector<int> items) {
        E e;
        e.kind = E::Menu;
        e.label = label;
        e.items = std::move(items);
        return e;
    };
    // Carries only the id; the texts and the handler come from the command's row, here
    // kEntityColour and entityColour.
    auto colour = [](int id) {
        E e;
        e.kind = E::Colour;
        e.id = id;
        return e;
    };
    // The range belongs to the layout and not to the row. Both sliders in use run from 0 to 100
    // and share the handler entitySlider, which has the row to tell transparency from reflectance.
    // A change of range here has to be matched by whatever reads the slider's value.
    auto slider = [](int id, int minimum, int maximum) {
        E e;
        e.kind = E::Slider;
        e.id = id;
        e.minimum = minimum;
        e.maximum = maximum;
        return e;
    };

    CommandLayout l;
    // The braces fill RibbonCategory by position, so reordering its members would change what the
    // true and false mean here and in the categories below. This is the only one of the four with
    // false in second place.
    RibbonCategory home{"常用", false, {}};
    // Each panel is a title followed by its elements, in the order they are to appear. Commands
    // that would crowd a panel are gathered into a menu button instead. In the chart menu the 0
    // parts the five chart kinds, of which one is in use, from the temperature and rainfall series
    // and the settings.
    home.panels = {
        {"文件",
         {button(kFileOpen, "打开"),
          // Models added to the open one, taken out again, and the terrain image.
          menu("模型", {kLoadModel, kLoadGeology, kUnloadModel, kTerrainImage, kDeliveryFolder,
                        kPublish, kPublishPerLayer}),
          // Monitoring points and their observations, from workbooks.
          menu("监测",
               {kImportMonitorPoints, kImportMonitorData, kMonitoringFieldGraph, kAnalysisCurrent,
                kAnalysisCharacteristic, kAnalysisTimeEffect, kAnalysisRegression}),
          // The monitoring charts: the kind of the next ones, and the
          // temperature or rainfall series on them.
          menu("图表",
               {kChartOnePoint, kChartSeveralPoints, kChartHorizontal, kChartVertical,
                kChartInclinometer, 0, kChartTemperature, kChartRainfall, kChartSettings})}},
        {"查看",
         {split(kViewSplit,
                {kViewTop, kViewBottom, kViewLeft, kViewRight, kViewFront, kViewBack,
                 kViewSouthWest, kViewSouthEast, kViewNorthEast, kViewNorthWest},
                kViewSouthWest),
          split(kOrbitSplit, {kOrbitConstrained, kOrbitFree}, kOrbitConstrained), button(kPan),
          button(kRoamCategory),
          split(kZoomSplit, {kZoomWindow, kZoomInOut, kZoomSelection, kZoomAll}, kZoomInOut),
          split(kElevationSplit,
                {kElevationCloud, kElevationPatches, kElevationContoursCloud,
                 kElevationContoursPatches},
                kElevationCloud),
          button(kPhysicalIndex), button(kLegend),
          split(kShadeSplit, {kShaded, kWireframe}, kShaded),
          split(kSectionSplit,
                {kSectionBox, kSectionPlaneX, kSectionPlaneY, kSectionPlaneZ, kSectionExit},
                kSectionBox),
          split(kLightSplit, {kLightSun, kLightScene, kLightTunnel}, kLightScene),
          menu("背景", {kSkyBox, kNoSkyBox, kBackgroundColour}), slider(kTransparency, 0, 100)}},
        {"选择和搜索",
         {split(kSelectSplit, {kSelectPick, kSelectWindow}, kSelectPick),
          split(kSelectAllSplit, {kSelectAll, kSelectInvert}, kSelectAll), button(kCentreSelection),
          button(kFind), button(kShowHiddenTemporarily), button(kEntityLabels),
          // Dragging the selection, its type code, measuring, and the
          // geology bodies' display and surfaces.
          menu("编辑", {kMove, kRotate, kScale, kCancelEdits, kTypeCode, kDistance, kRockCategory,
                        kShowColour, kShowTexture, kShowPhoto, kExplode, kRebuildSurface, kRefine,
                        kOutlines, kOutlinesRecompute, kOutlinesDelete})}},
        // The selection's pictures, colour and reflectance.
        {"实体",
         {menu("贴图", {kEntityTexture, kClearEntityTexture}), colour(kEntityColour),
          slider(kEntityReflectance, 0, 100)}},
        {"窗口",
         {button(kClassPane), button(kPropertiesPane), button(kAssociationPane),
          button(kDeliveryPane), menu("工具", {kMaterialBrowser, kSchemeEditor})}},
    };
    RibbonCategory roaming{"漫游", true, {}};
    // The rules of these rows keep recording and playing apart: both recording buttons need
    // notPlaying, and the four playing buttons need notRecording. A button added to either panel
    // needs the matching rule in its row. The video output has no such rule.
    roaming.panels = {
        {"录制", {button(kRoamRecord), button(kRoamStopRecording)}},
        {"播放", {button(kRoamPlay), button(kRoamPause), button(kRoamRestart), button(kRoamStop)}},
        {"输出", {button(kRoamVideo)}},
    };
    // The geology topics: solid booleans and the start of a cut; the cut
    // category comes with a cut and goes when it ends.
    RibbonCategory geology{"地质专题", true, {}, true};
    // The three solid commands share solidBoolean and the four cuts share geologyCut, each told
    // apart by its row. The order of selection matters to the solids: for a difference the second
    // body is taken from the first, which keeps the result.
    geology.panels = {
        {"实体运算", {button(kSolidUnion), button(kSolidDifference), button(kSolidIntersection)}},
        {"地质剖切",
         {button(kCutHorizontal), button(kCutVertical), button(kCutInclined), button(kCutGrid)}},
    };
    RibbonCategory cutting{"剖切", true, {}};
    // These buttons run the same geologyCut handler as the four that begin a cut, so that one
    // function covers the whole course: place a plane or grid, move or turn it, then cut or leave.
    cutting.panels = {
        {"剖切面", {button(kCutMovePlane), button(kCutRotatePlane)}},
        {"剖切", {button(kCutStart), button(kCutExit)}},
    };
    // Copies the categories in, so their panels must be complete by now; a later change to home or
    // the others would not reach the layout. A new category has to be added to this list as well.
    l.ribbon = {home, roaming, geology, cutting};
    // Entries here are braced because each can carry a label besides its id, which none of these
    // needs. kRecentFiles comes from CommandLayout and not from the commands: no row is written
    // for it, so code walking this list must handle it before looking up a command. It stands
    // between two separators of its own.
    l.applicationMenu = {{kFileOpen},
                         {kFileSave},
                         {kFileClose},
                         {0},
                         {kFilePrint},
                         {kFilePrintQuick},
                         {kFilePrintPreview},
                         {0},
                         {CommandLayout::kRecentFiles},
                         {0},
                         {kAppExit}};
    l.quickAccess = {kFileOpen, kFileSave};
    l.helpMenu = {kHelp, kAppAbout};
    // Lists the same eleven looks, in the same order, as the lookRow rows at the end of the table.
    // A new look needs an entry in both places: with only a row it would be missing from this
    // list, and with only an id here the lookup would find nothing.
    l.looks = {kLookWindows2000,    kLookOfficeXP,        kLookWindowsXP,
               kLookOffice2003,     kLookVS2005,          kLookVS2008,
               kLookOffice2007Blue, kLookOffice2007Black, kLookOffice2007Silver,
               kLookOffice2007Aqua, kLookWindows7};
    // The view's toolbar (distance measuring is not offered), with short
    // labels of its own.
    l.viewToolBar = {{kViewSouthWest, "轴"},    {0}, {kViewTop, "俯"},    {kViewFront, "前"},
                     {kViewSouthWest, "轴"},    {0}, {kPan, "移"},        {kZoomWindow, "窗"},
                     {kOrbitConstrained, "转"}, {0}, {kSelectPick, "选"}, {kSelectWindow, "框"}};
    // Find, labels and legend get a wording of their own for this menu; the other entries carry
    // none. The drag commands use their FromMenu ids, so dragSelection can tell a start from this
    // menu from one on the ribbon, where kMove, kRotate and kScale stand.
    l.editMenu = {{kSelectAll},
                  {kSelectInvert},
                  {0},
                  {kShaded},
                  {kWireframe},
                  {0},
                  {kFind, "查找"},
                  {kEntityLabels, "显示/隐藏文字"},
                  {kLegend, "显示/隐藏图例"},
                  {0},
                  {kMoveFromMenu},
                  {kRotateFromMenu},
                  {kScaleFromMenu}};
    // The same three kinds, in the same order, as TreeController::Kind. Their rows are checked as
    // an exclusive group through treeKindShown.
    l.treeKinds = {kTreeIntegrated, kTreeGeology, kTreeMonitoring};
    // Exactly the commands whose rows name a picture. Renaming and hiding have none and are found
    // only in the menu below.
    l.treeToolBar = {kTreeNew,      kTreeDelete,    0, kTreeMoveTop, kTreeMoveUp,
                     kTreeMoveDown, kTreeMoveBottom};
    // Holds everything the toolbar has, plus rename and hide. The hide entry's wording follows
    // hideLabel, so the one command serves for hiding and for showing again.
    l.treeMenu = {kTreeNew,     kTreeRename, kTreeHide,     kTreeDelete,    0,
                  kTreeMoveTop, kTreeMoveUp, kTreeMoveDown, kTreeMoveBottom};
    l.viewpointMenu = {kViewpointNew,    kViewpointNewFolder, 0, kViewpointApply, 0,
                       kViewpointRename, kViewpointDelete};
    // The short form of the menu above, with just the two commands that create something.
    // Applying, renaming and deleting act on a chosen viewpoint or folder and are left out.
    l.viewpointTreeMenu = {kViewpointNew, kViewpointNewFolder};
    l.roamMenu = {kRoamPlay, 0, kRoamImport, kRoamEditInfo, kRoamDelete};
    // Import is the one command of the menu above that needs no chosen roam; playing, editing the
    // information and deleting are meant for an existing one.
    l.roamListMenu = {kRoamImport};
    // The separators need no care when a command is missing. Without an action for
    // kDocumentDelete, addCommandItems adds the separator before it, then skips the next 0 because
    // the menu already ends in one, so a single line remains.
    l.documentMenu = {kDocumentAttach, kDocumentOpen, 0, kDocumentDelete, 0, kDocumentLocate, 0,
                      kDocumentShowAll};
    // The form without the commands that open, delete or locate a chosen document. If
    // kDocumentShowAll had no action, the separator would end up last and addCommandItems would
    // take it out again.
    l.documentListMenu = {kDocumentAttach, 0, kDocumentShowAll};
    return l;
}

} // namespace

// Returns the one table by reference. Callers may keep pointers to its rows, because the vector is
// const and never grows or moves; a table returned by value would break the indexes below, which
// hold such pointers.
const std::vector<Command>& commandTable()
{
    // Built during the first call; since C++11 the language lets only one thread do this while
    // others wait.
    static const std::vector<Command> table = buildTable();
    return table;
}

// Finds a row by id in constant time on average and gives null for an id without a row, so callers
// must check the result.
const Command* findCommand(int id)
{
    // The table is finished while this index is still being built, because the lambda calls
    // commandTable(). Statics are destroyed in reverse order, so the index goes before the rows it
    // points to.
    static const std::unordered_map<int, const Command*> byId = [] {
        std::unordered_map<int, const Command*> m;
        // The loop must run by reference: with a copy in c, the stored addresses would all point
        // to a variable that is gone after each pass. emplace does not overwrite, so of two rows
        // with the same id the first one wins.
        for (const Command& c : commandTable())
            m.emplace(c.id, &c);
        return m;
    }();
    auto at = byId.find(id);
    return at == byId.end() ? nullptr : at->second;
}

// The same lookup by the row's name, such as "view.top". The match is exact, including upper and
// lower case, and an unknown name gives null. Names are therefore keys as much as ids are:
// renaming a row makes callers using the old name find nothing.
const Command* findCommand(const std::string& name)
{
    static const std::unordered_map<std::string, const Command*> byName = [] {
        std::unordered_map<std::string, const Command*> m;
        // As with the ids, a repeated name keeps its first row, and the later one can then be
        // found only by id.
        for (const Command& c : commandTable())
            m.emplace(c.name, &c);
        return m;
    }();
    auto at = byName.find(name);
    return at == byName.end() ? nullptr : at->second;
}

// Turns a name into an id for callers that need no more of the row: "view.top" gives kViewTop, a
// misspelt "view.topp" gives 0. As 0 also means a separator in the layout's lists, check for it
// before putting the result into one.
int commandId(const std::string& name)
{
    const Command* c = findCommand(name);
    return c ? c->id : 0;
}

// Returns the one layout, built at the first call independently of the table. Whoever turns it
// into menus has to look up each id and cope with one that has no row; addCommandItems does so by
// leaving out ids whose action is null.
const CommandLayout& commandLayout()
{
    static const CommandLayout layout = buildLayout();
    return layout;
}
