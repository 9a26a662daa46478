#pragma once
// VyDbXrecord: a database object that holds one result-buffer chain and
// files it.
//
// Field stream (version 1):
//   Int16 1, the base fields of QnDbObject, Int16 node count, then per node:
//   Int16 type code and its value: 5003 Int32 (the 16-bit value
//   sign-extended); 5005 UInt32 UTF-16 units of the text including the
//   terminator, then the String; 5009 three Doubles; 5010 Int32; any other
//   code nothing.
#include <cstdint>

#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"
#include "QnDbObject.h"
#include "resbuf.h"
#include "vyplat/Guid.h"

class VyDbDatabase;

class ORVANDELIX_API VyDbXrecord : public QnDbObject {
public:
    VYRX_DECLARE_MEMBERS(VyDbXrecord);

    // Most nodes an xrecord holds (its count is an Int16).
    static constexpr int32_t kMaxNodes = 32767;

    VyDbXrecord();
    ~VyDbXrecord() override;

    // Replaces the held chain by a deep copy of the given one (texts
    // duplicated; unknown codes keep a zero value). The caller keeps its
    // chain. eInvalidInput, with the held chain unchanged, for a chain of
    // more than kMaxNodes nodes.
    Ncad::ErrorStatus setFromRbChain(const resbuf& chain, VyDbDatabase* database = nullptr);
    // Empties the held chain.
    void clearChain();
    // The held chain itself (not a copy): the caller must neither free it nor
    // use it after the xrecord is gone.
    Ncad::ErrorStatus rbChain(resbuf*& chain, VyDbDatabase* database = nullptr) const;
    int16_t count() const { return m_count; }

    // eOk; the identifier is left as it was.
    virtual Ncad::ErrorStatus getClassID(GUID* classId) const;
    bool isXlateReferences() const { return false; }

    // Closing an xrecord records nothing in its database.
    Ncad::ErrorStatus subClose() override;
    // A stream that ends early or announces more nodes than it holds leaves
    // the held chain as it was and answers the filer's status.
    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

private:
    VyDbXrecord(const VyDbXrecord&) = delete;
    VyDbXrecord& operator=(const VyDbXrecord&) = delete;

    resbuf* m_chain = nullptr;
    int16_t m_count = 0;
};

// Walks the nodes an xrecord holds. It borrows the xrecord's chain: the
// xrecord must stay alive and unchanged while the iterator is used.
class ORVANDELIX_API VyDbXrecordIterator : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(VyDbXrecordIterator);

    explicit VyDbXrecordIterator(const VyDbXrecord* xrecord = nullptr);
    ~VyDbXrecordIterator() override;

    // Back to the first node.
    void start();
    // Moves to the next node; eOutOfRange when already done.
    Ncad::ErrorStatus next();
    bool done() const;
    // Type code of the current node; 0 when done.
    int curRestype() const;
    // The current node (null when done).
    const resbuf* current() const { return m_current; }

private:
    const VyDbXrecord* m_xrecord;
    const resbuf* m_current = nullptr;
};
