// Result-buffer functions and the registered application name.
#include "resbuf.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "QnDbFiler.h"
#include "resbuf_internal.h"
#include "vyplat/Text.h"

namespace {

// Null until a provider is set; acdbRegApp and acedGetAppName then have no field to work on.
std::atomic<VyAppNameFieldProvider> g_appNameProvider{nullptr};

// Links rb after tail, or makes it the head of an empty chain.
void append(resbuf*& head, resbuf*& tail, resbuf* rb)
{
    if (tail)
        tail->next = rb;
    else
        head = rb;
    tail = rb;
}

// The codes whose value layout is known here. Other codes can still sit in a chain, but they carry
// no value that is copied, compared or written.
bool isKnownCode(int code)
{
    return code == kResbufShort || code == kResbufText || code == kResbufPoint ||
           code == kResbufLong;
}

} // namespace

extern "C" {

// Accepts any code and keeps its low 16 bits. Returns null when memory runs out; otherwise the
// caller owns the node and releases it with acutRelRb.
resbuf* acutNewRb(int code)
{
    resbuf* rb = new (std::nothrow) resbuf;
    if (!rb)
        return nullptr;
    rb->next = nullptr;
    std::memset(&rb->value, 0, sizeof rb->value);
    // A text node that is never filled must hold null, since acutRelRb applies delete[] to
    // whatever is there.
    rb->value.text = nullptr;
    rb->type = static_cast<int16_t>(code);
    return rb;
}

// Arguments alternate between a code and its value, ended by a code of 0. For example
// kResbufShort, 5, kResbufPoint, 1.0, 2.0, 3.0, 0 gives two nodes. A first code that is not known,
// 0 included, gives null.
resbuf* acutBuildList(int code, ...)
{
    if (!isKnownCode(code))
        return nullptr;
    va_list ap;
    va_start(ap, code);
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    bool ok = true;
    while (code != 0) {
        if (!isKnownCode(code)) {
            code = va_arg(ap, int);
            continue;
        }
        resbuf* rb = acutNewRb(code);
        switch (code) {
        case kResbufShort: {
            // Small integers are promoted to int when passed through an ellipsis, so they must be
            // read as int and narrowed afterwards.
            int v = va_arg(ap, int);
            if (rb)
                rb->value.shortValue = static_cast<int16_t>(v);
            break;
        }
        case kResbufLong: {
            int v = va_arg(ap, int);
            if (rb)
                rb->value.longValue = static_cast<int32_t>(v);
            break;
        }
        case kResbufText: {
            // The node takes over the pointer, so the text must come from new[]; a literal must
            // not be passed. If the node could not be made, the text is released here.
            wchar_t* text = va_arg(ap, wchar_t*);
            if (rb)
                rb->value.text = text;
            else
                delete[] text;
            break;
        }
        case kResbufPoint: {
            // All three coordinates must be passed as doubles; an integer literal such as 1 would
            // be read wrongly.
            double x = va_arg(ap, double);
            double y = va_arg(ap, double);
            double z = va_arg(ap, double);
            if (rb) {
                rb->value.point[0] = x;
                rb->value.point[1] = y;
                rb->value.point[2] = z;
            }
            break;
        }
        }
        // Placed after the switch so that this break leaves the loop and not just a case.
        if (!rb) {
            ok = false;
            break;
        }
        append(head, tail, rb);
        code = va_arg(ap, int);
    }
    va_end(ap);
    if (!ok) {
        // Releases the nodes linked so far together with the texts they took over.
        acutRelRb(head);
        return nullptr;
    }
    return head;
}

// Frees the nodes and the texts they own. A null chain is allowed, and the result is 1 in every
// case.
int acutRelRb(resbuf* chain)
{
    while (chain) {
        // Must be read before the node is deleted.
        resbuf* next = chain->next;
        if (chain->type == kResbufText)
            delete[] chain->value.text;
        delete chain;
        chain = next;
    }
    return 1;
}

int acutRbLength(const resbuf* chain)
{
    int n = 0;
    for (; chain; chain = chain->next)
        ++n;
    return n;
}

// Writes the name into the field the provider supplies, which must hold kRegAppNameChars
// characters. A null name clears it and a longer one is cut to kRegAppNameChars - 1. appName must
// not be that field itself, because it is cleared before the name is measured. The result is 1
// even without a field.
int acdbRegApp(const wchar_t* appName)
{
    VyAppNameFieldProvider provider = g_appNameProvider.load();
    wchar_t* field = provider ? provider() : nullptr;
    if (!field)
        return 1;
    std::wmemset(field, 0, kRegAppNameChars);
    if (appName) {
        size_t n = std::wcslen(appName);
        if (n > size_t(kRegAppNameChars - 1))
            n = kRegAppNameChars - 1;
        // Copies no terminator; the cleared field already supplies it.
        std::wmemcpy(field, appName, n);
    }
    return 1;
}

// Returns the live field and not a copy, so a later acdbRegApp changes the text seen through it.
wchar_t* acedGetAppName()
{
    VyAppNameFieldProvider provider = g_appNameProvider.load();
    return provider ? provider() : nullptr;
}

} // extern "C"

// Swaps in one atomic step and returns the previous provider, so a caller can put it back.
VyAppNameFieldProvider vySetAppNameFieldProvider(VyAppNameFieldProvider provider)
{
    return g_appNameProvider.exchange(provider);
}

// Deep copy: texts are duplicated, so both chains are released separately. An empty chain gives
// null, as does a node that cannot be allocated, after the partial copy is freed.
resbuf* vyCopyRbChain(const resbuf* chain)
{
    resbuf* head = nullptr;
    resbuf* tail = nullptr;
    for (const resbuf* p = chain; p; p = p->next) {
        resbuf* rb = acutNewRb(p->type);
        if (!rb) {
            acutRelRb(head);
            return nullptr;
        }
        switch (p->type) {
        case kResbufShort:
            rb->value.shortValue = p->value.shortValue;
            break;
        case kResbufLong:
            rb->value.longValue = p->value.longValue;
            break;
        case kResbufText:
            rb->value.text = vyrb::duplicateText(p->value.text);
            break;
        case kResbufPoint:
            rb->value.point[0] = p->value.point[0];
            rb->value.point[1] = p->value.point[1];
            rb->value.point[2] = p->value.point[2];
            break;
        default:
            break;
        }
        append(head, tail, rb);
    }
    return head;
}

bool vyRbChainsEqual(const resbuf* a, const resbuf* b)
{
    for (; a && b; a = a->next, b = b->next)
        if (!vyrb::sameNode(a, b))
            return false;
    // At least one chain has ended here. Both are null only if the lengths match, so a chain of
    // two never equals one of three that starts alike.
    return a == nullptr && b == nullptr;
}

// ---- chains inside the library ---------------------------------------------

namespace vyrb {

bool sameNode(const resbuf* a, const resbuf* b)
{
    if (a->type != b->type)
        return false;
    switch (a->type) {
    case kResbufShort:
        return a->value.shortValue == b->value.shortValue;
    case kResbufLong:
        return a->value.longValue == b->value.longValue;
    case kResbufText:
        // A null text equals only another null, not an empty string; the test also keeps null away
        // from wcscmp.
        if (!a->value.text || !b->value.text)
            return a->value.text == b->value.text;
        return std::wcscmp(a->value.text, b->value.text) == 0;
    case kResbufPoint:
        // Coordinates are compared exactly, without tolerance.
        for (int i = 0; i < 3; ++i)
            if (a->value.point[i] != b->value.point[i])
                return false;
        return true;
    default:
        // For other codes there is no known value, so equal codes are enough.
        return true;
    }
}

// Null comes back both for null input and for failed allocation. The caller frees the copy with
// delete[].
wchar_t* duplicateText(const wchar_t* text)
{
    if (!text)
        return nullptr;
    size_t n = std::wcslen(text);
    wchar_t* copy = new (std::nothrow) wchar_t[n + 1];
    // The extra character carries the terminator along.
    if (copy)
        std::wmemcpy(copy, text, n + 1);
    return copy;
}

// Writes each node as its code followed by its value. Neither a count nor an end mark is written,
// so the number of nodes that readNodes needs must be stored separately.
void writeNodes(QnDbFiler* filer, const resbuf* chain)
{
    for (const resbuf* p = chain; p; p = p->next) {
        filer->writeInt16(p->type);
        switch (p->type) {
        case kResbufShort:
            // A short takes 32 bits in the stream; readNodes reads the same width and narrows it
            // again.
            filer->writeInt32(static_cast<int32_t>(p->value.shortValue));
            break;
        case kResbufText: {
            const wchar_t* text = p->value.text ? p->value.text : L"";
            // Counted in UTF-16 units, not in wchar_t, whose width depends on the platform. With
            // the terminator "abc" announces 4, and a character outside the basic plane counts as
            // two units.
            const size_t units = vyplat::wideToUtf16(text).size();
            filer->writeUInt32(static_cast<uint32_t>(units + 1));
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
}

// Returns either all count nodes or null. Since a count of zero or less also gives null, the filer
// status tells an empty chain from a failed read.
resbuf* readNodes(QnDbFiler* filer, int16_t count)
{
    if (count <= 0)
        return nullptr;
    // Each node takes at least its code word.
    if (!filer->checkCount(static_cast<uint64_t>(count), 2, INT16_MAX))
        return nullptr;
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
        // Linked before its value is read, so that a failure further down frees this node with the
        // rest.
        append(head, tail, rb);
        switch (code) {
        case kResbufShort: {
            int32_t v = 0;
            filer->readInt32(&v);
            rb->value.shortValue = static_cast<int16_t>(v);
            break;
        }
        case kResbufText: {
            // Read to move past the length written ahead of the text; the characters come from
            // readString alone.
            uint32_t announced = 0;
            filer->readUInt32(&announced);
            std::wstring text;
            filer->readString(text);
            // After a failed read the text stays null, which acutRelRb can release.
            if (filer->filerStatus() == Ncad::eOk) {
                rb->value.text = duplicateText(text.c_str());
                if (!rb->value.text)
                    filer->setFilerStatus(Ncad::eStreamTooLarge);
            }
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
        if (filer->filerStatus() != Ncad::eOk)
            break;
    }
    // A chain cut short is not handed out; what was read so far is released.
    if (filer->filerStatus() != Ncad::eOk) {
        acutRelRb(head);
        return nullptr;
    }
    return head;
}

} // namespace vyrb
