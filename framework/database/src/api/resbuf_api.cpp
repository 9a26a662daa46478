// Result-buffer functions and the registered application name.
#include "resbuf.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <new>

namespace {

std::atomic<VyAppNameFieldProvider> g_appNameProvider{nullptr};

wchar_t* duplicate(const wchar_t* text)
{
    if (!text)
        return nullptr;
    size_t n = std::wcslen(text);
    wchar_t* copy = new (std::nothrow) wchar_t[n + 1];
    if (copy)
        std::wmemcpy(copy, text, n + 1);
    return copy;
}

bool isKnownCode(int code)
{
    return code == kResbufShort || code == kResbufText || code == kResbufPoint ||
           code == kResbufLong;
}

} // namespace

extern "C" {

resbuf* acutNewRb(int code)
{
    resbuf* rb = new (std::nothrow) resbuf;
    if (!rb)
        return nullptr;
    rb->next = nullptr;
    std::memset(&rb->value, 0, sizeof rb->value);
    rb->value.text = nullptr;
    rb->type = static_cast<int16_t>(code);
    return rb;
}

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
            wchar_t* text = va_arg(ap, wchar_t*);
            if (rb)
                rb->value.text = text;
            else
                delete[] text;
            break;
        }
        case kResbufPoint: {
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
        if (!rb) {
            ok = false;
            break;
        }
        if (tail)
            tail->next = rb;
        else
            head = rb;
        tail = rb;
        code = va_arg(ap, int);
    }
    va_end(ap);
    if (!ok) {
        acutRelRb(head);
        return nullptr;
    }
    return head;
}

int acutRelRb(resbuf* chain)
{
    while (chain) {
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
        std::wmemcpy(field, appName, n);
    }
    return 1;
}

wchar_t* acedGetAppName()
{
    VyAppNameFieldProvider provider = g_appNameProvider.load();
    return provider ? provider() : nullptr;
}

} // extern "C"

VyAppNameFieldProvider vySetAppNameFieldProvider(VyAppNameFieldProvider provider)
{
    return g_appNameProvider.exchange(provider);
}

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
        case kResbufShort: rb->value.shortValue = p->value.shortValue; break;
        case kResbufLong: rb->value.longValue = p->value.longValue; break;
        case kResbufText: rb->value.text = duplicate(p->value.text); break;
        case kResbufPoint:
            rb->value.point[0] = p->value.point[0];
            rb->value.point[1] = p->value.point[1];
            rb->value.point[2] = p->value.point[2];
            break;
        default: break;
        }
        if (tail)
            tail->next = rb;
        else
            head = rb;
        tail = rb;
    }
    return head;
}

bool vyRbChainsEqual(const resbuf* a, const resbuf* b)
{
    for (; a && b; a = a->next, b = b->next) {
        if (a->type != b->type)
            return false;
        switch (a->type) {
        case kResbufShort:
            if (a->value.shortValue != b->value.shortValue) return false;
            break;
        case kResbufLong:
            if (a->value.longValue != b->value.longValue) return false;
            break;
        case kResbufText:
            if (!a->value.text || !b->value.text) {
                if (a->value.text != b->value.text) return false;
            } else if (std::wcscmp(a->value.text, b->value.text) != 0) {
                return false;
            }
            break;
        case kResbufPoint:
            for (int i = 0; i < 3; ++i)
                if (a->value.point[i] != b->value.point[i]) return false;
            break;
        default:
            break;
        }
    }
    return a == nullptr && b == nullptr;
}
