#pragma once
// The animation model: a time axis holds actions, an action is one track of
// frames laid along integer positions (0, 1, 2, ...), a frame covers a span
// of positions and, once bound to entities, holds one single frame per
// position; a single frame carries the display state (transparency, wink,
// visibility) that playback gives the frame's entities at that position.
//
// A frame keeps the list of the entities it animates with the state each had
// before the animation touched it (its origin state). The list is shared:
// single frames moved to another frame, or re-created by a length change,
// keep the list they refer to alive, and the last holder frees it.
//
// Model objects are never added to a database; the entities they animate are
// opened by id through the framework whenever their state is read or set.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ChronobarExport.h"
#include "DbObjectId.h"
#include "QnDbEntity.h"
#include "WqArray.h"

class QnDbFiler;

// One animated entity with its origin state.
struct CHRONOBAR_API VyFrameData {
    DbObjectId entity;
    int32_t transparency = 0; // the entity's 16-bit transparency value
    bool wink = false;
    bool visible = false;
};

using VyFrameDataList = std::vector<VyFrameData>;
using VyFrameDataPtr = std::shared_ptr<VyFrameDataList>;

// The state of one position.
class CHRONOBAR_API VySingleFrame : public QnDbEntity {
public:
    VYRX_DECLARE_MEMBERS(VySingleFrame);
    VySingleFrame();
    ~VySingleFrame() override;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

    int Transparency() const { return m_transparency; }
    void Transparency(int value) { m_transparency = value; }
    bool Wink() const { return m_wink; }
    void Wink(bool value) { m_wink = value; }
    bool Visible() const { return m_visible; }
    void Visible(bool value) { m_visible = value; }
    bool IsStart() const { return m_isStart; }
    void IsStart(bool value) { m_isStart = value; }
    bool IsEnd() const { return m_isEnd; }
    void IsEnd(bool value) { m_isEnd = value; }
    // Sets the reference only; the single frame shares the list.
    void BindData(const VyFrameDataPtr& list) { m_data = list; }
    const VyFrameDataPtr& GetBindData() const { return m_data; }

    // Gives every entity of the list this single frame's state; nothing
    // without a list. Entities that cannot be opened are skipped.
    void ChangeState() const;

private:
    int32_t m_transparency = 0;
    bool m_wink = false;
    bool m_visible = true;
    bool m_isStart = false;
    bool m_isEnd = false;
    VyFrameDataPtr m_data;
};

// One span of positions start ... end (length end - start + 1).
class CHRONOBAR_API VyFrame : public QnDbEntity {
public:
    VYRX_DECLARE_MEMBERS(VyFrame);
    // Newest record version: the number of single frames stored before them.
    static constexpr int16_t kRecordVersion = 2;

    VyFrame();
    ~VyFrame() override;
    VyFrame(const VyFrame&) = delete;
    VyFrame& operator=(const VyFrame&) = delete;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

    bool IsCurrent() const { return m_current; }
    void SetCurrent(bool value) { m_current = value; }
    bool IsCrucial() const { return m_crucial; }
    bool IsGradient() const { return m_gradient; }
    void SetGradient(bool value) { m_gradient = value; }
    bool Rendering() const { return m_rendering; }
    void Rendering(bool value) { m_rendering = value; }
    // True when the frame holds no single frame.
    bool IsBlank() const { return m_singles.isEmpty(); }

    int StartIndex() const { return m_start; }
    void StartIndex(int value) { m_start = value; }
    int EndIndex() const { return m_end; }
    void EndIndex(int value) { m_end = value; }
    int Length() const { return m_length; }
    void Length(int value) { m_length = value; }
    // start + length > pos (the start is not compared).
    bool IsIn(int pos) const { return int64_t(m_start) + m_length > pos; }

    int SingleCount() const { return m_singles.length(); }
    // The single frame of the position (index pos - start); null when the
    // frame holds none there.
    VySingleFrame* GetSingle(int pos) const;
    VySingleFrame* GetStart() const;
    VySingleFrame* GetEnd() const;

    // Sets start, end and length; a frame made with blank false becomes a
    // key frame.
    void InitFrame(int start, int end, bool blank);
    void ClearSingleFrame();
    // Takes the list (the previous one is released), becomes a key frame
    // when it is not empty, then records every entity's present state.
    void BindData(const VyFrameDataPtr& list);
    const VyFrameDataPtr& GetBindData() const { return m_data; }
    static void BindDataOriginState(VyFrameDataList& list);
    // Gives every entity of the frame's own list its origin state.
    void RecoverOriginState() const;
    void ChangeState() const;
    void Update(int, int) {}

    // ---- editing ------------------------------------------------------------
    // Moves the single frames from pos on into n, which takes pos ... end and
    // becomes a key frame; this frame ends at pos - 1. A position before the
    // start moves every single frame.
    void SplitFrame(VyFrame* n, int pos);
    // Re-sizes the frame to newStart ... newEnd; bound single frames are made
    // anew for the new length with the state of the first one.
    void ChangeFrameLength(int newStart, int newEnd);
    // Removes the single frame of pos; the frame gets one position shorter.
    bool RemoveSingleFrame(int pos);
    // Binds the entities: a new list with their origin states and one single
    // frame per position carrying the given state. Single frames the frame
    // already held are dropped first.
    void CreateSingle(const DbObjectIdArray& ids, bool visible, bool wink, int transparency);

    // Appends a single frame (used when reading and splitting).
    void AppendSingle(VySingleFrame* single) { m_singles.append(single); }

private:
    WqArray<VySingleFrame*> m_singles;
    VyFrameDataPtr m_data;
    bool m_crucial = false;
    int32_t m_length = 0;
    bool m_gradient = false;
    bool m_rendering = false;
    bool m_current = false;
    int32_t m_start = 0;
    int32_t m_end = 0;
};

// One track of frames.
class CHRONOBAR_API VyAction : public QnDbEntity {
public:
    VYRX_DECLARE_MEMBERS(VyAction);
    VyAction();
    ~VyAction() override;
    VyAction(const VyAction&) = delete;
    VyAction& operator=(const VyAction&) = delete;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

    bool IsCurrent() const { return m_current; }
    void SetCurrent(bool value) { m_current = value; }
    bool IsLock() const { return m_lock; }
    void Lock(bool value) { m_lock = value; }
    bool IsVisible() const { return m_visible; }
    void Visible(bool value) { m_visible = value; }
    void SetName(const std::wstring& name) { m_name = name; }
    const std::wstring& GetName() const { return m_name; }

    int GetSize() const { return m_frames.length(); }
    bool Insert(VyFrame* frame);
    bool InsertAt(VyFrame* frame, int i);
    int GetFrameIndex(const VyFrame* frame) const;
    VyFrame* GetFrameByIndex(int i) const;
    // Removes and destroys frame i.
    bool Remove(int i);
    // Removes the frame without destroying it (true also when absent).
    bool Remove(VyFrame* frame);
    bool RemoveAll();
    void Swap(int i, int j);
    void BindDefaultId(const DbObjectIdArray& ids) { m_defaults = ids; }
    DbObjectIdArray BindDefaultId() const { return m_defaults; }
    void RecoverOriginState() const;
    void Update() {}
    void AddCrucialFrame(int) {}

    // ---- position editing -----------------------------------------------------
    // Index of the first frame whose end is at least pos; -1 when none.
    int IsInFrame(int pos) const;
    VyFrame* GetFrame(int pos) const;
    bool SortByStart();
    // The end of the last frame after sorting; -1 without frames.
    int GetMaxPos();
    VySingleFrame* GetSingle(int pos) const;
    bool GetCrucialFrame(int pos, VyFrame*& before, VyFrame*& after);
    // A new frame holding f's positions from pos on (not inserted); null when
    // pos lies beyond f.
    VyFrame* SplitFrame(VyFrame* f, int pos);
    VyFrame* InsertCrucial(int pos);
    VyFrame* InsertBlank(int pos);
    bool MoveFrame(int from, int to);
    bool ChangeFrameLength(int pos, int newStart, int newEnd);
    bool RemoveSingleFrame(int pos);
    bool BindFrameData(int pos, const DbObjectIdArray& ids, bool visible, bool wink,
                       int transparency);

private:
    WqArray<VyFrame*> m_frames;
    bool m_current = false;
    bool m_lock = false;
    bool m_visible = true;
    std::wstring m_name;
    DbObjectIdArray m_defaults;
};

// One group of animation tracks.
class CHRONOBAR_API VyTimeAxis : public QnDbEntity {
public:
    VYRX_DECLARE_MEMBERS(VyTimeAxis);
    VyTimeAxis();
    ~VyTimeAxis() override;
    VyTimeAxis(const VyTimeAxis&) = delete;
    VyTimeAxis& operator=(const VyTimeAxis&) = delete;

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

    bool IsCurrent() const { return m_current; }
    void SetCurrent(bool value) { m_current = value; }
    bool IsLock() const { return m_lock; }
    void Lock(bool value) { m_lock = value; }
    void SetName(const std::wstring& name) { m_name = name; }
    const std::wstring& GetName() const { return m_name; }

    int GetSize() const { return m_actions.length(); }
    // The stored action count, which bounds the index operations.
    int ActionCount() const { return m_count; }
    bool Insert(VyAction* action);
    bool InsertAt(VyAction* action, int i);
    bool Remove(int i);
    bool Remove(VyAction* action);
    bool RemoveAll();
    void Swap(int i, int j);
    VyAction* GetAction(int i) const;
    void RecoverOriginState() const;
    bool BindActionDefault(const DbObjectIdArray& ids, int i);

private:
    bool inCount(int i) const { return i >= 0 && i < m_count && i < m_actions.length(); }

    WqArray<VyAction*> m_actions;
    int32_t m_count = 0;
    bool m_current = false;
    bool m_lock = false;
    std::wstring m_name;
};
