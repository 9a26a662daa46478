#include "ViewCommands.h"
#include "ViewParts.h"
#include "SmallDialogs.h"

#include "ColourValue.h"
#include "CommandTable.h"
#include "EntityHelpers.h"
#include "OpenedObject.h"
#include "GraphicsModule.h"
#include "ModelView.h"
#include "ShellApp.h"
#include "ShellContext.h"
#include "TreeController.h"
#include "PropertiesPane.h"

#include "orvista/IniFile.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <QnDbEntity.h>
#include <QnDbExtents.h>
#include <DbHostApplicationServices.h>
#include <QnGsManager.h>
#include <QnGeMatrix.h>
#include <VyDbDatabase.h>
#include <VyDbEntity.h>
#include <VyDbLayerTable.h>
#include <VyDbOpen.h>
#include <VySelectionSets.h>
#include <VySpSceneObjects.h>
#include <VydbRibbonColor.h>

#include <algorithm>
#include <map>

FindEntityDialog::FindEntityDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("查找"));
    setObjectName(QStringLiteral("FindEntityDialog"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("查找内容(&N):")), 0, 0);
    m_text = new QLineEdit(QStringLiteral("使用构件\"名称\"或者\"编号\"查找"));
    m_text->selectAll();
    layout->addWidget(m_text, 0, 1);
    auto* next = new QPushButton(QStringLiteral("查找下一个(&F)"));
    next->setDefault(true);
    layout->addWidget(next, 0, 2);
    m_whole = new QCheckBox(QStringLiteral("全字匹配(&W)"));
    m_case = new QCheckBox(QStringLiteral("区分大小写(&C)"));
    layout->addWidget(m_whole, 1, 0, 1, 2);
    layout->addWidget(m_case, 2, 0, 1, 2);
    auto* cancel = new QPushButton(QStringLiteral("取消"));
    layout->addWidget(cancel, 1, 2);
    connect(next, &QPushButton::clicked, this,
            [this] { emit findNext(m_text->text(), m_whole->isChecked(), m_case->isChecked()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
}

namespace {

// One character's case folding as QString's case-insensitive compare folds
// it; ASCII without the call.
inline wchar_t folded(wchar_t c)
{
    if (static_cast<uint32_t>(c) < 0x80)
        return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + (L'a' - L'A')) : c;
    return static_cast<wchar_t>(QChar::toCaseFolded(static_cast<char32_t>(c)));
}

} // namespace

FindTextMatcher::FindTextMatcher(const std::wstring& text, bool wholeWord, bool matchCase)
    : m_text(text),
      m_wholeWord(wholeWord),
      m_matchCase(matchCase)
{
    if (!m_matchCase)
        for (wchar_t& c : m_text)
            c = folded(c);
}

bool FindTextMatcher::matches(std::wstring_view candidate) const
{
    const std::wstring_view text = m_text;
    if (m_matchCase)
        return m_wholeWord ? candidate == text : candidate.find(text) != std::wstring_view::npos;
    // Each character of the candidate folded where it is compared.
    auto sameFrom = [&](size_t at) {
        for (size_t k = 0; k < text.size(); ++k)
            if (folded(candidate[at + k]) != text[k])
                return false;
        return true;
    };
    if (m_wholeWord)
        return candidate.size() == text.size() && sameFrom(0);
    if (text.size() > candidate.size())
        return false;
    for (size_t at = 0; at + text.size() <= candidate.size(); ++at)
        if (sameFrom(at))
            return true;
    return false;
}

bool findTextMatches(const std::wstring& name, const std::wstring& code, const std::wstring& text,
                     bool wholeWord, bool matchCase)
{
    const FindTextMatcher matcher(text, wholeWord, matchCase);
    return matcher.matches(name) || matcher.matches(code);
}

// --- the view's commands on the selection and the display -------------------

namespace {

void setHighlight(const DbObjectId& id, bool on)
{
    DbObjectIdArray one;
    one.append(id);
    on ? vyedSSel(one) : vyedSSFree(one);
}

} // namespace

void ShowController::centreOnSelection()
{
    // Orbits then turn about what was centred, not about a point that may
    // lie far off in the model.
    if (centreViewOnEntities(FrameworkSelection()))
        m_shell.app()->command(QStringLiteral("redrawall"));
}

void ShowController::toggleTemporaryShowAll()
{
    m_tempShowAll = !m_tempShowAll;
    if (m_tempShowAll) {
        // The hidden entities of the general layer come into view, marked.
        m_tempShown.clear();
        const DbObjectId general = FindLayerByName(CString(L"通用"));
        std::vector<DbObjectId> onLayer, visible;
        if (!general.isNull())
            CollectEntityIdsOnLayer(onLayer, general);
        CollectVisibleEntityIds(visible);
        for (const DbObjectId& id : onLayer)
            if (std::find(visible.begin(), visible.end(), id) == visible.end())
                m_tempShown.push_back(id);
        SetEntitiesVisibility(m_tempShown, true);
        for (const DbObjectId& id : m_tempShown)
            setHighlight(id, true);
    } else {
        SetEntitiesVisibility(m_tempShown, false);
        for (const DbObjectId& id : m_tempShown)
            if (IsAnyEntityHighlighted({id}))
                setHighlight(id, false);
        m_tempShown.clear();
    }
    m_shell.app()->command(QStringLiteral("redrawall"));
    m_shell.commandStatesChanged();
}

void ShowController::toggleLabels()
{
    m_labelsShown = !m_labelsShown;
    m_shell.commandStatesChanged();
    const std::vector<DbObjectId> ids = FrameworkSelection();
    if (ids.empty())
        return;
    for (const DbObjectId& id : ids)
        if (const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForWrite))
            if (VyDbEntity* e = VyDbEntity::cast(entity.get()))
                e->ShowEntLable(m_labelsShown);
    m_shell.app()->command(QStringLiteral("redrawall"));
}

void LightController::light(Setup setup)
{
    // The graphics' lighting value and mode of each set-up.
    static const struct {
        Setup setup;
        unsigned char value;
        int mode;
    } lights[] = {
        {Setup::Sun, 1, 1},
        {Setup::Scene, 0, 2},
        {Setup::Tunnel, 0, 3},
    };
    for (const auto& l : lights) {
        if (l.setup != setup)
            continue;
        if (lumevar::ViewControl* control = graphicsControl())
            control->setLightingMode(l.value, l.mode);
        m_shell.app()->command(QStringLiteral("redrawall"));
    }
}

void LightController::chooseBackgroundColour()
{
    const QColor colour = QColorDialog::getColor(QColor(0, 0, 0), ViewParts::of(m_shell).view(),
                                                 QStringLiteral("背景颜色"));
    if (colour.isValid())
        ViewParts::of(m_shell).view()->setBackgroundColor(colour.red(), colour.green(),
                                                          colour.blue());
}

void LightController::chooseSkyBox()
{
    // The sky boxes beside the program; an empty choice takes the sky box
    // away.
    SkyBoxDialog dialog(m_shell.app()->appFolder(), m_shell.mainWindow());
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString folder = dialog.folder();
    lumevar::ViewControl* control = graphicsControl();
    if (!control || !control->hasView())
        return;
    control->removeSkyBox();
    if (folder.isEmpty()) {
        m_shell.app()->command(QStringLiteral("redrawall"));
        return;
    }
    if (!control->setSkyBox(folder.toStdWString()))
        m_shell.app()->reportError(QStringLiteral("文件夹中没有天空盒的六幅图像：%1").arg(folder));
    m_shell.app()->command(QStringLiteral("redrawall"));
}

void LegendController::toggle()
{
    m_shown = !m_shown;
    m_shell.commandStatesChanged();
    build();
    m_shell.app()->command(QStringLiteral("redrawall"));
}

void LegendController::build()
{
    VydbRibbonColor* ramp = vygsGetOrCreateRibbonColorData();
    if (ramp)
        ramp->ClearLegend();
    m_entries.clear();
    if (!m_shown || !ramp)
        return;
    // The property names the configuration lists; per visible entity and
    // group the first of them with a value; the first entity seen with a
    // value gives its colour.
    const orvista::IniFile& config = m_shell.app()->config();
    std::vector<CString> keys;
    const int count = config.getInt(L"LEGEND", L"count", 0);
    for (int i = 0; i < count; ++i) {
        std::wstring key = config.getString(L"LEGEND", L"key" + std::to_wstring(i), L"");
        if (key.size() > 260)
            key.resize(260);
        if (!key.empty())
            keys.emplace_back(key);
    }
    std::map<std::wstring, unsigned long> values;
    std::vector<DbObjectId> visible;
    CollectVisibleEntityIds(visible);
    for (const DbObjectId& id : visible) {
        const Opened<QnDbEntity> entity = OpenEntity(id, WqDb::kForRead);
        if (!entity)
            continue;
        if (const VyDbEntity* e = VyDbEntity::cast(entity.get())) {
            std::vector<CString> groups;
            std::vector<std::vector<CString>> names, texts;
            e->GetExtProperties(groups, names, texts);
            for (size_t g = 0; g < names.size(); ++g)
                for (size_t k = 0; k < names[g].size(); ++k) {
                    if (std::find(keys.begin(), keys.end(), names[g][k]) == keys.end() ||
                        g >= texts.size() || k >= texts[g].size() || texts[g][k].IsEmpty())
                        continue;
                    values.emplace(std::wstring(texts[g][k].GetString()), e->GetEntColor());
                    break;
                }
        }
    }
    // The view's heads-up legend draws the ramp's entries (in the window,
    // in captures and in videos alike).
    for (const auto& v : values) {
        const QColor colour = colourOfValue(uint32_t(v.second));
        ramp->AddToColorMap(CString(v.first),
                            VyDbCmColor(colour.red(), colour.green(), colour.blue()));
        m_entries.emplace_back(QString::fromStdWString(v.first), colour);
    }
}

void FindController::openDialog()
{
    if (!m_dialog) {
        m_dialog = new FindEntityDialog(ViewParts::of(m_shell).view());
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_dialog, &FindEntityDialog::findNext, this, &FindController::findNext);
        connect(m_dialog, &QObject::destroyed, this, [this] { m_underWay = false; });
    }
    const QPoint centre =
        ViewParts::of(m_shell).view()->mapToGlobal(ViewParts::of(m_shell).view()->rect().center());
    m_dialog->adjustSize();
    m_dialog->move(centre - QPoint(m_dialog->width() / 2, m_dialog->height() / 2));
    m_dialog->show();
    m_dialog->raise();
}

bool FindController::askSearchAgain(const QString& text, bool wholeWord)
{
    const QString question =
        wholeWord
            ? QStringLiteral("无法找到名称是'%1'的实体，或者已经找到所有名称是'%1'的实体。\n"
                             "继续重头开始查找吗？")
                  .arg(text)
            : QStringLiteral("无法找到名称包含'%1'的实体，或者已经找到所有名称包含'%1'的实体。\n"
                             "继续重头开始查找吗？")
                  .arg(text);
    QMessageBox box(QMessageBox::Information, QString(), question,
                    QMessageBox::Yes | QMessageBox::No, m_shell.mainWindow());
    box.setObjectName(QStringLiteral("FindAgain"));
    return box.exec() == QMessageBox::Yes;
}

namespace {

// What the find dialog asks for, tested on one entity: its name and code,
// each stored in the ANSI code page and read into one buffer kept for the
// whole walk.
struct FindRequest {
    FindTextMatcher matcher;
    std::wstring buffer;

    static bool test(const QnDbEntity& entity, void* context)
    {
        auto* request = static_cast<FindRequest*>(context);
        const VyDbEntity* e = VyDbEntity::cast(&entity);
        std::wstring& text = request->buffer;
        if (!e) // no name, no code
            return request->matcher.matches(std::wstring_view());
        e->readEntName(text);
        if (request->matcher.matches(text))
            return true;
        e->readEntNumber(text);
        return request->matcher.matches(text);
    }
};

} // namespace

void FindController::findNext(const QString& text, bool wholeWord, bool matchCase)
{
    // The entities are walked in database order; a new text starts again.
    auto restart = [this] {
        m_last = DbObjectId();
        m_atEnd = false;
        m_underWay = true;
    };
    if (!m_underWay)
        restart();
    if (text != m_lastText) {
        restart();
        m_lastText = text;
    }
    if (m_atEnd) {
        if (!askSearchAgain(text, wholeWord))
            return;
        restart();
    }
    FindRequest request{FindTextMatcher(text.toStdWString(), wholeWord, matchCase), {}};
    request.buffer.reserve(256); // the longest name or code fits
    DbObjectId found;
    vyedDbFindEntity(found, m_last, &FindRequest::test, &request);
    if (found.isNull()) {
        m_atEnd = true;
        if (askSearchAgain(text, wholeWord))
            restart();
        return;
    }
    m_last = found;
    m_shell.trees().setSelection({found});
    m_shell.runCommand("view.zoomSelection");
}

// --- sections ------------------------------------------------------------------

namespace {

VyDbDatabase* workingDatabase()
{
    DbHostApplicationServices* services = dbHostApplicationServices();
    return services ? services->workingDatabase() : nullptr;
}

// The clip entity of a section, open for write; null when it is gone, also
// with the database that held it (another one is at work now).
VySpClipBox* openClip(const DbObjectId& id, VyDbDatabase* db)
{
    QnDbEntity* entity = nullptr;
    if (id.isNull() || !db || db != workingDatabase() ||
        vydbOpenQnDbEntity(entity, id, WqDb::kForWrite) != Ncad::eOk || !entity)
        return nullptr;
    if (VySpClipBox* clip = VySpClipBox::cast(entity))
        return clip;
    entity->close();
    return nullptr;
}

} // namespace

void SectionController::start(const QString& kind)
{
    const QnDbExtents extents = GetModelExtents();
    const QnGePoint lo = extents.minPoint(), hi = extents.maxPoint();
    const double centre[3] = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    // A clip plane keeps x <= the minimum's x of its frame; the frame swaps
    // the x axis with the cut axis (a symmetric matrix, whatever the
    // matrix form).
    int axis = -1;
    if (kind == QLatin1String("plane_x"))
        axis = 0;
    else if (kind == QLatin1String("plane_y"))
        axis = 1;
    else if (kind == QLatin1String("plane_z"))
        axis = 2;
    else if (kind != QLatin1String("box"))
        return;
    QnGeMatrix frame;
    frame.setToIdentity();
    QnGePoint minimum, maximum;
    if (axis < 0) {
        // The box starts round the middle half of the model's plan, its
        // full height, so that the cut shows at once.
        const double qx = (hi.x - lo.x) / 4, qy = (hi.y - lo.y) / 4;
        minimum = QnGePoint(lo.x + qx, lo.y + qy, lo.z);
        maximum = QnGePoint(hi.x - qx, hi.y - qy, hi.z);
    } else {
        if (axis != 0) {
            frame(0, 0) = 0;
            frame(axis, axis) = 0;
            frame(0, axis) = 1;
            frame(axis, 0) = 1;
        }
        minimum = QnGePoint(centre[axis], 0, 0);
        maximum = QnGePoint(centre[axis] + 1, 1, 1); // any other point: not degenerate
    }
    if (lumevar::ViewControl* control = graphicsControl())
        control->shareViewScene();
    VySpClipBox* clip = openClip(m_clip, m_db);
    bool added = false;
    if (!clip) {
        VyDbDatabase* db = workingDatabase();
        if (!db)
            return;
        clip = new VySpClipBox;
        added = true;
        clip->SetClipType(axis < 0 ? VySpClipBox::kClipBox : VySpClipBox::kClipPlane);
        clip->SetClipAllParamter(minimum, maximum, frame);
        DbObjectId id;
        if (db->addWqDbEntity(id, clip) != Ncad::eOk || id.isNull()) {
            delete clip;
            return;
        }
        m_clip = id;
        m_db = db;
    }
    if (!added) {
        // The clip's setters do not mark it changed; the redraw must see it.
        clip->assertWriteEnabled();
        clip->SetClipType(axis < 0 ? VySpClipBox::kClipBox : VySpClipBox::kClipPlane);
        clip->SetClipAllParamter(minimum, maximum, frame);
        clip->SetDelFlag(false);
        clip->close();
    }
    m_shell.app()->command(QStringLiteral("redrawall"));
}

void SectionController::stop()
{
    // The clip entity is drawn once more with its removal flag, which takes
    // the cut off the scene, and then leaves the database.
    VySpClipBox* clip = openClip(m_clip, m_db);
    if (!clip) {
        m_clip = DbObjectId();
        return;
    }
    clip->assertWriteEnabled();
    clip->SetDelFlag(true);
    clip->close();
    m_shell.app()->command(QStringLiteral("redrawall"));
    if ((clip = openClip(m_clip, m_db))) {
        clip->erase();
        clip->close();
    }
    m_clip = DbObjectId();
    m_shell.app()->command(QStringLiteral("redrawall"));
}

// --- the selection in the view ---------------------------------------------------

void ShowController::zoomToSelection()
{
    // The bounds of the selected entities that are shown; nothing moves
    // for an empty selection.
    DbObjectIdArray ids;
    vyedSSGet(ids);
    if (ids.isEmpty())
        return;
    QnDbExtents box;
    GloGetGroupIdQnExtendsBaseUI(ids, box);
    if (!box.isValidExtends())
        return;
    orvista::Box3 extents;
    const QnGePoint low = box.minPoint(), high = box.maxPoint();
    const double corners[2][3] = {{low.x, low.y, low.z}, {high.x, high.y, high.z}};
    extents.add(corners[0]);
    extents.add(corners[1]);
    ViewParts::of(m_shell).view()->zoomExtents(extents);
}

void ShowController::forgetModel()
{
    m_tempShowAll = false;
    m_tempShown.clear();
}
