// Bounded GBK text fields, their filing and the chainage pattern check.
#include "FormwellText.h"

#include "vyplat/Text.h"

#include <cstring>
#include <vector>

namespace formwell {

// Copies as many whole characters as fit and always ends the field with a null. With capacity 5,
// three ASCII letters and a two-byte character keep only the letters: 3 + 2 exceeds the limit of
// 4.
void copyGbkBounded(char* field, size_t capacity, const char* text)
{
    if (!field || capacity == 0)
        return;
    field[0] = '\0';
    if (!text)
        return;
    const size_t limit = capacity - 1;
    size_t kept = 0;
    for (size_t i = 0; text[i] != '\0';) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A lead byte with nothing after it counts as one byte, so the scan cannot step over the
        // terminator.
        const size_t width = (c >= 0x81 && c <= 0xFE && text[i + 1] != '\0') ? 2 : 1;
        if (i + width > limit)
            break;
        i += width;
        kept = i;
    }
    std::memmove(field, text, kept);
    field[kept] = '\0';
}

void copyGbkBounded(char* field, size_t capacity, const std::wstring& text)
{
    copyGbkBounded(field, capacity, vyplat::wideToAnsi(text).c_str());
}

void writeAnsiField(QnDbFiler* filer, const char* field)
{
    filer->writeString(vyplat::ansiToWide(field ? field : "").c_str());
}

// Gives an empty string on a failed read, which looks the same as an empty string that was filed.
std::wstring readWideField(QnDbFiler* filer, size_t units)
{
    std::vector<wchar_t> buffer(units + 1, L'\0');
    if (filer->readString(buffer.data(), units) != Ncad::eOk)
        return std::wstring();
    return std::wstring(buffer.data());
}

// Allows at most two integer conversions: K%d+%03d passes, while %s, %ld, %.2d and %*d are
// refused.
bool isSafeMileagePattern(const char* pattern)
{
    if (!pattern)
        return true;
    int conversions = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        // Leading zeros are taken as flags, so they do not count towards the three width digits.
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '0' || *p == '#')
            ++p;
        for (int digits = 0; *p >= '0' && *p <= '9'; ++p)
            if (++digits > 3)
                return false;
        // Also refuses a pattern that ends inside a conversion, before the loop could move past
        // the terminator.
        if (*p != 'd' && *p != 'i' && *p != 'u')
            return false;
        if (++conversions > 2)
            return false;
    }
    return true;
}

} // namespace formwell
