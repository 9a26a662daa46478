// Extended-data records: one result-buffer chain held and filed.
#include "QnDbXrecord.h"

#include <cwchar>
#include <string>

#include "QnDbFiler.h"
#include "QnDbImpObject.h"
#include "VyRxClass.h"
#include "vyplat/Text.h"

namespace {

constexpr int16_t kXrecordVersion = 1;

// UTF-16 units of a text, terminator included.
uint32_t utf16UnitsWithTerminator(const wchar_t* text)
{
    return static_cast<uint32_t>(vyplat::wideToUtf16le(text ? text : L"").size() / 2 + 1);
}

wchar_t* duplicate(const std::wstring& text)
{
    wchar_t* copy = new wchar_t[text.size() + 1];
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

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
    clearChain();
    m_chain = copy;
    m_count = static_cast<int16_t>(acutRbLength(copy));
    return Ncad::eOk;
}

Ncad::ErrorStatus VyDbXrecord::rbChain(resbuf*& chain, VyDbDatabase*) const
{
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
    filer->writeInt16(m_count);
    for (const resbuf* p = m_chain; p; p = p->next) {
        filer->writeInt16(p->type);
        switch (p->type) {
        case kResbufShort:
            filer->writeInt32(static_cast<int32_t>(p->value.shortValue));
            break;
        case kResbufText: {
            const wchar_t* text = p->value.text ? p->value.text : L"";
            filer->writeUInt32(utf16UnitsWithTerminator(text));
            filer->writeString(text);
            break;
        }
        case kResbufPoint:
            filer->writeDouble(p->value.point[0]);
            filer->writeDouble(p->value.point[1]);
            filer->writeDouble(p->value.point[2]);
            break;
        case kResbufLong:
            filer->writeInt32(p->value.longValue);
            break;
        default:
            break;
        }
    }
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
    // Each node takes at least its code word.
    if (!filer->checkCount(static_cast<uint64_t>(count), 2, kMaxNodes))
        return filer->filerStatus();

    // The new chain replaces the held one only when it was read whole.
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (int i = 0; i < count; ++i) {
        int16_t code = 0;
        filer->readInt16(&code);
        if (filer->filerStatus() != Ncad::eOk)
            break;
        resbuf* rb = acutNewRb(code);
        if (!rb) {
            filer->setFilerStatus(Ncad::eStreamTooLarge);
            break;
        }
        switch (code) {
        case kResbufShort: {
            int32_t v = 0;
            filer->readInt32(&v);
            rb->value.shortValue = static_cast<int16_t>(v);
            break;
        }
        case kResbufText: {
            // The announced length is advisory: the text is read whole
            // into a buffer of its own size.
            uint32_t announced = 0;
            filer->readUInt32(&announced);
            std::wstring text;
            filer->readString(text);
            if (filer->filerStatus() == Ncad::eOk)
                rb->value.text = duplicate(text);
            break;
        }
        case kResbufPoint:
            filer->readDouble(&rb->value.point[0]);
            filer->readDouble(&rb->value.point[1]);
            filer->readDouble(&rb->value.point[2]);
            break;
        case kResbufLong:
            filer->readInt32(&rb->value.longValue);
            break;
        default:
            break;
        }
        if (tail)
            tail->next = rb;
        else
            head = rb;
        tail = rb;
        if (filer->filerStatus() != Ncad::eOk)
            break;
    }
    es = filer->filerStatus();
    if (es != Ncad::eOk) {
        acutRelRb(head);
        return es;
    }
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
    m_current = m_current->next;
    return Ncad::eOk;
}

bool VyDbXrecordIterator::done() const { return m_current == nullptr; }

int VyDbXrecordIterator::curRestype() const { return m_current ? m_current->type : 0; }
