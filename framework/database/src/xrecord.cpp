// Extended-data records: one result-buffer chain held and filed.
#include "QnDbXrecord.h"

#include "QnDbFiler.h"
#include "QnDbImpObject.h"
#include "VyRxClass.h"
#include "resbuf_internal.h"

namespace {

// Keeps a private copy of a caller's result-buffer chain together with its node count, and writes
// both to a filer or rebuilds them from one. Setting and reading in each obtain a complete new
// chain before the held one is freed, so a failed copy or read leaves the record's content as it
// was. The iterator walks the record's own nodes without copying them.
constexpr int16_t kXrecordVersion = 1;

} // namespace

VYRX_DEFINE_FULL_MEMBERS(VyDbXrecord, QnDbObject, 3071u);

VyDbXrecord::VyDbXrecord() = default;

VyDbXrecord::~VyDbXrecord() { clearChain(); }

void VyDbXrecord::clearChain()
{
    acutRelRb(m_chain);
    m_chain = nullptr;
    m_count = 0;
}

Ncad::ErrorStatus VyDbXrecord::setFromRbChain(const resbuf& chain, VyDbDatabase*)
{
    if (acutRbLength(&chain) > kMaxNodes)
        return Ncad::eInvalidInput;
    resbuf* copy = vyCopyRbChain(&chain);
    if (!copy)
        return Ncad::eInvalidInput;
    // The copy is made before this release, so the argument may be the record's own chain as
    // handed out by rbChain.
    clearChain();
    m_chain = copy;
    m_count = static_cast<int16_t>(acutRbLength(copy));
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbXrecord::rbChain(resbuf*& chain, VyDbDatabase*) const
{
    // Hands out the held chain itself, still owned by the record; the pointer dangles once
    // clearChain runs.
    chain = m_chain;
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbXrecord::getClassID(GUID*) const { return Ncad::eOk; }

Ncad::ErrorStatus VyDbXrecord::subClose() { return Ncad::eOk; }

Ncad::ErrorStatus VyDbXrecord::fileOutFields(QnDbFiler* filer) const
{
    if (!filer)
        return Ncad::eInvalidInput;
    filer->writeInt16(kXrecordVersion);
    Ncad::ErrorStatus es = QnDbObject::fileOutFields(filer);
    if (es != Ncad::eOk)
        return es;
    // The count must precede the nodes, because fileInFields passes it to readNodes to know where
    // the chain ends.
    filer->writeInt16(m_count);
    vyrb::writeNodes(filer, m_chain);
    return filer->filerStatus();
}

Ncad::ErrorStatus VyDbXrecord::fileInFields(QnDbFiler* filer)
{
    if (!filer)
        return Ncad::eInvalidInput;
    ImpObject()->markChanged();
    int16_t version = 0;
    filer->readInt16(&version);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    // With version 1 current, a filed 2 gives eMakeMeProxy and a filed 0 gives eBadVersion, both
    // before the base class reads its fields.
    if (version > kXrecordVersion)
        return Ncad::eMakeMeProxy;
    if (version < kXrecordVersion)
        return Ncad::eBadVersion;

    Ncad::ErrorStatus es = QnDbObject::fileInFields(filer);
    if (es != Ncad::eOk)
        return es;
    int16_t count = 0;
    filer->readInt16(&count);
    if (filer->filerStatus() != Ncad::eOk)
        return filer->filerStatus();
    if (count <= 0)
        return Ncad::eOk;
    // The new chain replaces the held one only when it was read whole.
    resbuf* head = vyrb::readNodes(filer, count);
    if (!head)
        return filer->filerStatus();
    clearChain();
    m_chain = head;
    m_count = count;
    return Ncad::eOk;
}

// ---------------------------------------------------------------------------
// VyDbXrecordIterator

VYRX_DEFINE_MEMBERS(VyDbXrecordIterator, VyRxObject);

VyDbXrecordIterator::VyDbXrecordIterator(const VyDbXrecord* xrecord) : m_xrecord(xrecord)
{
    start();
}

VyDbXrecordIterator::~VyDbXrecordIterator() = default;

void VyDbXrecordIterator::start()
{
    m_current = nullptr;
    if (m_xrecord) {
        resbuf* chain = nullptr;
        m_xrecord->rbChain(chain);
        m_current = chain;
    }
}

Ncad::ErrorStatus VyDbXrecordIterator::next()
{
    if (!m_current)
        return Ncad::eOutOfRange;
    // Stepping off the last node still answers eOk and makes done() true; only a further call
    // gives eOutOfRange.
    m_current = m_current->next;
    return Ncad::eOk;
}

bool VyDbXrecordIterator::done() const { return m_current == nullptr; }

int VyDbXrecordIterator::curRestype() const { return m_current ? m_current->type : 0; }
