/*
 * Turns arbitrary display names into distinct file base names. Characters refused in file names
 * become underscores and both ends are trimmed. Each result is remembered case-folded, so "Plan"
 * and "PLAN" count as the same name.
 */
#include "CameraFileNames.h"

#include <vyplat/Text.h>

namespace {

constexpr size_t kMaxLength = 80;

std::wstring folded(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text)
        out += vyplat::foldCase(c);
    return out;
}

bool trimmed(wchar_t c) { return c == L' ' || c == L'.' || c == L'\t' || c == 0x3000; }

} // namespace

std::wstring CameraFileNames::take(const std::wstring& name)
{
    std::wstring base;
    for (wchar_t c : name) {
        const bool refused = c < 0x20 || c == 0x7F || c == L'/' || c == L'\\' || c == L':' ||
                             c == L'*' || c == L'?' || c == L'"' || c == L'<' || c == L'>' ||
                             c == L'|';
        base += refused ? L'_' : c;
    }
    size_t first = 0;
    while (first < base.size() && trimmed(base[first]))
        ++first;
    size_t last = base.size();
    while (last > first && trimmed(base[last - 1]))
        --last;
    base = base.substr(first, std::min(last - first, kMaxLength));
    // The cut to kMaxLength can leave a blank or dot at the new end.
    while (!base.empty() && trimmed(base.back()))
        base.pop_back();
    if (base.empty())
        base = L"视点";

    std::wstring candidate = base;
    // A second "Plan" becomes "Plan (2)". The suffix comes after the cut, so a result can be
    // longer than kMaxLength.
    for (int n = 2; m_taken.count(folded(candidate)); ++n)
        candidate = base + L" (" + std::to_wstring(n) + L")";
    m_taken.insert(folded(candidate));
    return candidate;
}
