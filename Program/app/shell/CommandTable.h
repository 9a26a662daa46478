#pragma once
// The shell's commands, in one table: each command's id, its name (what
// tests and scripts call it by), its texts, its picture, the rules that
// enable, check or relabel it, and the handler that does its work. The
// ribbon, the menus, the view's toolbar, the accelerators and the frame's
// command dispatch are all built from the table.
#include <string>
#include <vector>

class ShellContext;
struct Command;

namespace cmd {
// The command ids.
enum Id : int {
    // The application and its files.
    kFileNew = 57600,
    kFileOpen = 57601,
    kFileClose = 57602,
    kFileSave = 57603,
    kFilePrint = 57607,
    kFilePrintQuick = 57608,
    kFilePrintPreview = 57609,
    kAppAbout = 57664,
    kAppExit = 57665,
    kHelp = 32943,
    // The document's models.
    kLoadModel = 32771,
    kUnloadModel = 32772,
    kLoadGeology = 32822,
    kTerrainImage = 32855,
    kDeliveryFolder = 32883,
    kImportMonitorPoints = 32913,
    kImportMonitorData = 32914,
    kPublish = 32866,
    kPublishPerLayer = 32930,
    // Standard views.
    kViewSplit = 32773,
    kViewTop = 32774,
    kViewBottom = 32775,
    kViewLeft = 32776,
    kViewRight = 32777,
    kViewFront = 32778,
    kViewBack = 32779,
    kViewSouthWest = 32780,
    kViewSouthEast = 32781,
    kViewNorthEast = 32782,
    kViewNorthWest = 32783,
    // Navigation and zoom.
    kOrbitSplit = 32784,
    kOrbitConstrained = 32785,
    kOrbitFree = 32786,
    kRoamCategory = 32787,
    kPan = 32788,
    kZoomSplit = 32789,
    kZoomWindow = 32790,
    kZoomInOut = 32791,
    kZoomSelection = 32792,
    kZoomAll = 32793,
    // Roaming.
    kRoamRecord = 32823,
    kRoamStopRecording = 32830,
    kRoamPlay = 32831,
    kRoamPause = 32832,
    kRoamRestart = 32833,
    kRoamStop = 32834,
    kRoamVideo = 32839,
    kRoamImport = 32836,
    kRoamEditInfo = 32837,
    kRoamDelete = 32838,
    // Selection and search.
    kSelectSplit = 32794,
    kSelectAllSplit = 32795,
    kSelectPick = 32796,
    kSelectWindow = 32797,
    kSelectAll = 32800,
    kSelectInvert = 32801,
    kFind = 32802,
    kCentreSelection = 32803,
    kShowHiddenTemporarily = 32804,
    kEntityLabels = 32929,
    // Display.
    kTransparency = 32808,
    kSectionSplit = 32810,
    kLightSplit = 32840,
    kLightSun = 32841,
    kLightTunnel = 32842,
    kLightScene = 32945,
    kShadeSplit = 32843,
    kShaded = 32844,
    kWireframe = 32845,
    kSkyBox = 32846,
    kBackgroundColour = 32847,
    kNoSkyBox = 32850,
    kLegend = 32946,
    kSectionBox = 32954,
    kSectionPlaneX = 32955,
    kSectionPlaneY = 32956,
    kSectionPlaneZ = 32957,
    kSectionExit = 32958,
    // The selection's appearance: pictures, colour and reflectance.
    kEntityTexture = 32805,
    kEntityColour = 32806,
    kClearEntityTexture = 32807,
    kEntityReflectance = 32809,
    // The monitoring charts: their kind and the environment series.
    kChartOnePoint = 32915,
    kChartSeveralPoints = 32916,
    kChartSettings = 32917,
    kChartTemperature = 32919,
    kChartRainfall = 32920,
    kChartHorizontal = 32921,
    kChartVertical = 32922,
    kChartInclinometer = 32923,
    // Field graphs and the monitoring analyses.
    kElevationSplit = 32857,
    kElevationCloud = 32858,
    kElevationPatches = 32859,
    kElevationContoursCloud = 32860,
    kElevationContoursPatches = 32861,
    kPhysicalIndex = 32862,
    kMonitoringFieldGraph = 32927,
    kAnalysisCurrent = 32924,
    kAnalysisCharacteristic = 32925,
    kAnalysisTimeEffect = 32926,
    kAnalysisRegression = 32928,
    // Panes.
    kClassPane = 221,
    kPropertiesPane = 32893,
    kAssociationPane = 32894,
    // The association pane: viewpoints and attached documents.
    kViewpointNew = 32898,
    // The pane's own 32899, kept apart from the view's rotate of that id.
    kViewpointNewFolder = 132899,
    kViewpointDelete = 32900,
    kViewpointApply = 32934,
    kViewpointRename = 32940,
    kDocumentAttach = 32935,
    kDocumentOpen = 32936,
    kDocumentDelete = 32937,
    kDocumentLocate = 32938,
    kDocumentShowAll = 32939,
    // Measuring.
    kDistance = 32949,
    // The entities' edits.
    kMove = 32798,
    kRotate = 32899,
    kScale = 32868,
    // The same three from the view's context menu.
    kMoveFromMenu = 32819,
    kRotateFromMenu = 32820,
    kScaleFromMenu = 32821,
    kCancelEdits = 32933,
    kTypeCode = 32869,
    // Geology display and model processing.
    kRockCategory = 32856,
    kExplode = 32867,
    kRebuildSurface = 32901,
    kShowColour = 32863,
    kShowTexture = 32864,
    kShowPhoto = 32865,
    kRefine = 32851,
    kOutlines = 32852,
    kOutlinesRecompute = 32853,
    kOutlinesDelete = 32854,
    kDeliveryPane = 32892,
    // The libraries' browsers: the material catalogue and the colour schemes.
    kMaterialBrowser = 32970,
    kSchemeEditor = 32971,
    // Solid booleans of two selected bodies, and cutting the geology model
    // by a plane or a grid (the last five on the cut category).
    kSolidUnion = 32876,
    kSolidDifference = 32877,
    kSolidIntersection = 32878,
    kCutHorizontal = 32872,
    kCutVertical = 32873,
    kCutInclined = 32874,
    kCutGrid = 32875,
    kCutMovePlane = 32879,
    kCutRotatePlane = 32880,
    kCutExit = 32881,
    kCutStart = 32882,
    kTreeIntegrated = 142,
    kTreeGeology = 143,
    kTreeMonitoring = 144,
    // The classification trees.
    kTreeDelete = 32905,
    kTreeNew = 32907,
    kTreeMoveTop = 32908,
    kTreeMoveUp = 32909,
    kTreeMoveDown = 32910,
    kTreeMoveBottom = 32911,
    kTreeRename = 32941,
    kTreeHide = 32942,
    // Application looks.
    kLookWindows2000 = 205,
    kLookOfficeXP = 206,
    kLookWindowsXP = 207,
    kLookOffice2003 = 208,
    kLookVS2005 = 209,
    kLookVS2008 = 210,
    kLookOffice2007Blue = 215,
    kLookOffice2007Black = 216,
    kLookOffice2007Silver = 217,
    kLookOffice2007Aqua = 218,
    kLookWindows7 = 219,
};
} // namespace cmd

using CommandHandler = void (*)(ShellContext& shell, const Command& command);
using CommandRule = bool (*)(const ShellContext& shell, const Command& command);
// A text that replaces the command's own while the rule gives one (null:
// the command's text).
using CommandLabel = const char* (*)(const ShellContext& shell);

// One command. Texts are UTF-8.
struct Command {
    int id = 0;
    const char* name = "";
    const char* text = "";
    const char* tooltip = nullptr;     // null: the text
    const char* description = nullptr; // the status-bar text; null: the tooltip
    // An item of a split button: running it makes it the button's
    // remembered item, with the button's label splitLabel (null: the text).
    int splitOwner = 0;
    const char* splitLabel = nullptr;
    const char* word = nullptr;     // the framework command the handler sends
    const char* icon = nullptr;     // a picture of commandIcon()
    const char* shortcut = nullptr; // portable key text, "Ctrl+O"
    bool appWideShortcut = false;   // the key works in every window of the program
    bool radio = false;             // one of an exclusive group (the checked rule tells which)
    CommandHandler handler = nullptr;
    CommandRule enabled = nullptr; // null: always enabled
    CommandRule checked = nullptr; // null: not checkable
    CommandLabel label = nullptr;

    const char* tooltipText() const { return tooltip ? tooltip : text; }
    const char* statusText() const { return description ? description : tooltipText(); }
};

// The table, in no particular order; ids and names are unique.
const std::vector<Command>& commandTable();
// The command with this id or name; null when there is none.
const Command* findCommand(int id);
const Command* findCommand(const std::string& name);
// The id of a named command; 0 for an unknown name.
int commandId(const std::string& name);

// Where commands appear. An entry with id 0 is a separator.
struct CommandPlace {
    int id = 0;
    const char* label = nullptr; // a text of its own in this place (null: the command's)
};

// The ribbon's elements.
struct RibbonElement {
    enum Kind { Button, Split, Menu, Slider, Colour };
    Kind kind = Button;
    int id = 0;                   // the command (Button, Split, Slider)
    const char* label = nullptr;  // Button with a text of its own; Menu's text
    std::vector<int> items;       // Split and Menu
    int defaultItem = 0;          // Split: run until an item was chosen
    int minimum = 0, maximum = 0; // Slider
};
struct RibbonPanel {
    const char* name;
    std::vector<RibbonElement> elements;
};
struct RibbonCategory {
    const char* name;
    // Shown only on demand (a command shows it): it is added after the
    // categories that the configuration rules.
    bool onDemand = false;
    std::vector<RibbonPanel> panels;
    // An on-demand category that is shown from the start (added after the
    // others all the same, so the configuration's choice of the first
    // active category stands).
    bool shownFromStart = false;
};

struct CommandLayout {
    std::vector<RibbonCategory> ribbon;
    // The application button's menu; kRecentFiles marks the recent files.
    std::vector<CommandPlace> applicationMenu;
    std::vector<int> quickAccess;
    std::vector<int> helpMenu;
    std::vector<int> looks;
    std::vector<CommandPlace> viewToolBar;
    std::vector<CommandPlace> editMenu;
    std::vector<int> treeKinds;
    std::vector<int> treeToolBar;
    std::vector<int> treeMenu;
    // The association pane's menus: its viewpoint tree, its roam list and
    // its document list.
    std::vector<int> viewpointMenu;
    // The viewpoint tree's menu off its items.
    std::vector<int> viewpointTreeMenu;
    std::vector<int> roamMenu;
    // The roam list's menu off its items.
    std::vector<int> roamListMenu;
    std::vector<int> documentMenu;
    // The document list's menu with nothing selected.
    std::vector<int> documentListMenu;
    static constexpr int kRecentFiles = -1;
};
const CommandLayout& commandLayout();
