// The time-axis scene file: a header string, then one record per object,
// each starting with its version and type tag.
//
// Frame records of version 2 store the number of single frames before them,
// so that blank frames and frames bound to fewer positions read back in
// step; a frame holding one single frame per position is written as version
// 1, which older readers know. Likewise an action or time axis whose name
// does not fit the 128 UTF-16 units a version-1 reader holds is written as
// version 2, whose name is read at any length the data holds; other names
// keep version 1. A record of a newer version than the reader
// knows answers Ncad::eMakeMeProxy (301) and ends the whole read; so does any
// damaged or cut record, and nothing of it reaches the scene.
#include <cstring>

#include "QnDbVybFiler.h"
#include "VyDbOpen.h"
#include "VySceneManager.h"
#include "vyplat/Paths.h"
#include "vyplat/Text.h"

namespace {

const wchar_t kHeader[] = L"RURORUZOZOZI VIR02";
constexpr size_t kTagUnits = 32;   // header and type tags, terminator included
constexpr size_t kNameUnits = 128; // names of version 1, terminator included
// The version of an action or time-axis record whose name may be longer.
constexpr int16_t kLongNameVersion = 2;
// Least bytes of a stored child record: version, an empty tag and no fields.
constexpr uint64_t kMinRecordBytes = 2 + 8 + 2;
constexpr uint64_t kMaxChildren = uint64_t(1) << 24;

void writeHead(QnDbFiler* filer, int16_t version, const wchar_t* tag)
{
    filer->writeInt16(version);
    filer->writeString(tag);
}

// Reads the version and the tag: 301 for a version above `newest`.
Ncad::ErrorStatus readHead(QnDbFiler* filer, int16_t newest, int16_t* version)
{
    filer->readInt16(version);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    if (*version > newest)
        return Ncad::eMakeMeProxy;
    wchar_t tag[kTagUnits] = {};
    filer->readString(tag, kTagUnits);
    return filer->filerStatus();
}

// A name of a record of that version: version 1 holds at most
// kNameUnits - 1 units.
Ncad::ErrorStatus readName(QnDbFiler* filer, int16_t version, std::wstring& name)
{
    if (version >= kLongNameVersion) {
        std::wstring read;
        filer->readString(read);
        if (filer->filerStatus() == Ncad::eOk)
            name = read;
        return filer->filerStatus();
    }
    wchar_t buffer[kNameUnits] = {};
    filer->readString(buffer, kNameUnits);
    if (filer->filerStatus() == Ncad::eOk)
        name = buffer;
    return filer->filerStatus();
}

// The version an action or time axis of that name is written as: 1 when a
// reader's 128-unit buffer takes the name as UTF-16.
int16_t nameVersion(const std::wstring& name)
{
    return vyplat::wideToUtf16(name).size() < kNameUnits ? int16_t(1) : kLongNameVersion;
}

// A count read from the stream, refused when negative or when the rest of
// the data cannot hold that many items.
bool readCount(QnDbFiler* filer, uint64_t minBytes, int32_t* count)
{
    filer->readInt32(count);
    if (filer->filerStatus() != Ncad::eOk)
        return false;
    if (*count < 0) {
        filer->setFilerStatus(Ncad::eStreamTooLarge);
        return false;
    }
    return filer->checkCount(static_cast<uint64_t>(*count), minBytes, kMaxChildren);
}

Ncad::ErrorStatus readId(QnDbFiler* filer, DbObjectId& id)
{
    filer->readObjectId(&id);
    if (filer->filerStatus() == Ncad::eOk)
        cDbIDGet(id); // an unknown number stays unresolved
    return filer->filerStatus();
}

// Reads count child records of class T, handing each to add; a child that
// fails is destroyed and its status answered.
template <class T, class Add>
Ncad::ErrorStatus readChildren(QnDbFiler* filer, int32_t count, Add add)
{
    for (int32_t i = 0; i < count; ++i) {
        auto* child = new T();
        const Ncad::ErrorStatus es = child->fileInFields(filer);
        if (es != Ncad::eOk) {
            delete child;
            return es;
        }
        add(child);
    }
    return Ncad::eOk;
}

// The same after reading the count of children from the stream.
template <class T, class Add> Ncad::ErrorStatus readCountedChildren(QnDbFiler* filer, Add add)
{
    int32_t count = 0;
    if (!readCount(filer, kMinRecordBytes, &count))
        return filer->filerStatus();
    return readChildren<T>(filer, count, add);
}

// Writes the record of each child of the list (n of them, none null).
template <class List> Ncad::ErrorStatus writeChildren(QnDbFiler* filer, const List& list, int n)
{
    for (int i = 0; i < n; ++i) {
        const Ncad::ErrorStatus es = list[i]->fileOutFields(filer);
        if (es != Ncad::eOk)
            return es;
    }
    return Ncad::eOk;
}

} // namespace

// ---- SingleFrame ------------------------------------------------------------------------

Ncad::ErrorStatus VySingleFrame::fileOutFields(QnDbFiler* filer) const
{
    writeHead(filer, 1, L"SingleFrame");
    filer->writeInt32(m_transparency);
    filer->writeBool(m_wink);
    filer->writeBool(m_visible);
    filer->writeBool(m_isStart);
    filer->writeBool(m_isEnd);
    filer->writeBool(m_data != nullptr);
    return filer->filerStatus();
}

Ncad::ErrorStatus VySingleFrame::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus es = readHead(filer, 1, &version);
    if (es != Ncad::eOk)
        return es;
    int32_t transparency = 0;
    bool wink = false, visible = false, isStart = false, isEnd = false, hasList = false;
    filer->readInt32(&transparency);
    filer->readBool(&wink);
    filer->readBool(&visible);
    filer->readBool(&isStart);
    filer->readBool(&isEnd);
    filer->readBool(&hasList); // the list is the frame's, bound by the frame
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    m_transparency = transparency;
    m_wink = wink;
    m_visible = visible;
    m_isStart = isStart;
    m_isEnd = isEnd;
    return Ncad::eOk;
}

// ---- Frame --------------------------------------------------------------------------------

Ncad::ErrorStatus VyFrame::fileOutFields(QnDbFiler* filer) const
{
    const bool counted = m_singles.length() != m_length;
    writeHead(filer, counted ? kRecordVersion : 1, L"Frame");
    filer->writeBool(m_crucial);
    filer->writeInt32(m_length);
    filer->writeBool(m_gradient);
    filer->writeBool(m_current);
    filer->writeInt32(m_start);
    filer->writeInt32(m_end);
    if (counted)
        filer->writeInt32(m_singles.length());
    const Ncad::ErrorStatus es = writeChildren(filer, m_singles, m_singles.length());
    if (es != Ncad::eOk)
        return es;
    filer->writeBool(m_data != nullptr);
    if (m_data) {
        filer->writeInt32(static_cast<int32_t>(m_data->size()));
        for (const VyFrameData& record : *m_data) {
            filer->writeObjectId(record.entity);
            filer->writeInt32(record.transparency);
            filer->writeBool(record.wink);
            filer->writeBool(record.visible);
        }
    }
    return filer->filerStatus();
}

Ncad::ErrorStatus VyFrame::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus es = readHead(filer, kRecordVersion, &version);
    if (es != Ncad::eOk)
        return es;
    bool crucial = false, gradient = false, current = false;
    int32_t length = 0, start = 0, end = 0, singles = 0;
    filer->readBool(&crucial);
    filer->readInt32(&length);
    filer->readBool(&gradient);
    filer->readBool(&current);
    filer->readInt32(&start);
    filer->readInt32(&end);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    if (version >= 2) {
        if (!readCount(filer, kMinRecordBytes, &singles))
            return filer->filerStatus();
    } else {
        singles = length;
        if (singles < 0 || !filer->checkCount(uint64_t(singles), kMinRecordBytes, kMaxChildren))
            return filer->filerStatus() != Ncad::eOk ? filer->filerStatus() : Ncad::eStreamTooLarge;
    }
    VyFrame staged;
    es = readChildren<VySingleFrame>(
        filer, singles, [&](VySingleFrame* single) { staged.m_singles.append(single); });
    if (es != Ncad::eOk)
        return es;
    bool hasList = false;
    filer->readBool(&hasList);
    VyFrameDataPtr list;
    if (hasList) {
        int32_t count = 0;
        if (!readCount(filer, 4 + 4 + 1 + 1, &count))
            return filer->filerStatus();
        list = std::make_shared<VyFrameDataList>(static_cast<size_t>(count));
        for (VyFrameData& record : *list) {
            readId(filer, record.entity);
            filer->readInt32(&record.transparency);
            filer->readBool(&record.wink);
            filer->readBool(&record.visible);
        }
    }
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    for (int i = 0; i < staged.m_singles.length(); ++i)
        staged.m_singles[i]->BindData(list);
    ClearSingleFrame();
    m_singles.swap(staged.m_singles);
    m_data = list;
    m_crucial = crucial;
    m_length = length;
    m_gradient = gradient;
    m_current = current;
    m_start = start;
    m_end = end;
    m_rendering = false;
    return Ncad::eOk;
}

// ---- Action -------------------------------------------------------------------------------

Ncad::ErrorStatus VyAction::fileOutFields(QnDbFiler* filer) const
{
    writeHead(filer, nameVersion(m_name), L"Action");
    filer->writeBool(m_current);
    filer->writeBool(m_lock);
    filer->writeBool(m_visible);
    filer->writeString(m_name.c_str());
    filer->writeInt32(m_frames.length());
    const Ncad::ErrorStatus es = writeChildren(filer, m_frames, m_frames.length());
    if (es != Ncad::eOk)
        return es;
    filer->writeInt32(m_defaults.length());
    for (int i = 0; i < m_defaults.length(); ++i)
        filer->writeObjectId(m_defaults[i]);
    return filer->filerStatus();
}

Ncad::ErrorStatus VyAction::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus es = readHead(filer, kLongNameVersion, &version);
    if (es != Ncad::eOk)
        return es;
    bool current = false, lock = false, visible = false;
    std::wstring name;
    filer->readBool(&current);
    filer->readBool(&lock);
    filer->readBool(&visible);
    if ((es = readName(filer, version, name)) != Ncad::eOk)
        return es;
    VyAction staged;
    es =
        readCountedChildren<VyFrame>(filer, [&](VyFrame* frame) { staged.m_frames.append(frame); });
    if (es != Ncad::eOk)
        return es;
    int32_t defaults = 0;
    if (!readCount(filer, 4, &defaults))
        return filer->filerStatus();
    for (int32_t i = 0; i < defaults; ++i) {
        DbObjectId id;
        if (readId(filer, id) != Ncad::eOk)
            return filer->filerStatus();
        staged.m_defaults.append(id);
    }
    RemoveAll();
    m_frames.swap(staged.m_frames);
    m_defaults = staged.m_defaults;
    m_current = current;
    m_lock = lock;
    m_visible = visible;
    m_name = name;
    return Ncad::eOk;
}

// ---- TimeAxis -----------------------------------------------------------------------------

Ncad::ErrorStatus VyTimeAxis::fileOutFields(QnDbFiler* filer) const
{
    writeHead(filer, nameVersion(m_name), L"TimeAxis");
    filer->writeInt32(m_count);
    filer->writeBool(m_current);
    filer->writeBool(m_lock);
    filer->writeString(m_name.c_str());
    filer->writeInt32(m_actions.length());
    const Ncad::ErrorStatus es = writeChildren(filer, m_actions, m_actions.length());
    if (es != Ncad::eOk)
        return es;
    return filer->filerStatus();
}

Ncad::ErrorStatus VyTimeAxis::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus es = readHead(filer, kLongNameVersion, &version);
    if (es != Ncad::eOk)
        return es;
    int32_t count = 0;
    bool current = false, lock = false;
    std::wstring name;
    filer->readInt32(&count);
    filer->readBool(&current);
    filer->readBool(&lock);
    if ((es = readName(filer, version, name)) != Ncad::eOk)
        return es;
    VyTimeAxis staged;
    es = readCountedChildren<VyAction>(filer,
                                       [&](VyAction* action) { staged.m_actions.append(action); });
    if (es != Ncad::eOk)
        return es;
    RemoveAll();
    m_actions.swap(staged.m_actions);
    m_count = count; // the stored count, whatever was read
    m_current = current;
    m_lock = lock;
    m_name = name;
    return Ncad::eOk;
}

// ---- SceneManager -------------------------------------------------------------------------

Ncad::ErrorStatus VySceneManager::fileOutFields(QnDbFiler* filer) const
{
    writeHead(filer, 1, L"SceneManager");
    filer->writeInt32(static_cast<int32_t>(m_axes.size()));
    const Ncad::ErrorStatus es = writeChildren(filer, m_axes, static_cast<int>(m_axes.size()));
    if (es != Ncad::eOk)
        return es;
    return filer->filerStatus();
}

Ncad::ErrorStatus VySceneManager::fileInFields(QnDbFiler* filer)
{
    int16_t version = 0;
    Ncad::ErrorStatus es = readHead(filer, 1, &version);
    if (es != Ncad::eOk)
        return es;
    std::vector<VyTimeAxis*> staged;
    es = readCountedChildren<VyTimeAxis>(filer, [&](VyTimeAxis* axis) { staged.push_back(axis); });
    if (es != Ncad::eOk) {
        for (VyTimeAxis* read : staged)
            delete read;
        return es;
    }
    // Appended after the axes already held.
    m_axes.insert(m_axes.end(), staged.begin(), staged.end());
    return Ncad::eOk;
}

bool VySceneManager::Save(const std::wstring& path)
{
    vyplat::ReplacingFile file(path);
    if (!file.file())
        return false;
    m_filer->resetFilerStatus();
    m_filer->bindFile(file.file());
    m_filer->writeString(kHeader);
    Ncad::ErrorStatus es = fileOutFields(m_filer.get());
    if (es == Ncad::eOk)
        es = m_filer->filerStatus();
    m_filer->unbindFile();
    if (es != Ncad::eOk) {
        file.discard();
        return false;
    }
    return file.commit();
}

bool VySceneManager::Open(const std::wstring& path)
{
    if (m_playing)
        return false;
    FILE* file = vyplat::openFileNoFollow(path, "rb");
    if (!file)
        return false;
    m_filer->resetFilerStatus();
    m_filer->bindFile(file);
    wchar_t header[kTagUnits] = {};
    m_filer->readString(header, kTagUnits);
    bool done = false;
    if (m_filer->filerStatus() == Ncad::eOk && std::wcscmp(header, kHeader) == 0)
        done = fileInFields(m_filer.get()) == Ncad::eOk;
    m_filer->unbindFile();
    std::fclose(file);
    return done;
}
