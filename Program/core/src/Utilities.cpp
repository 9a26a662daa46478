/*
 * Free helpers without shared state: they cut paths, split, trim and recase text, fit it to a byte
 * limit, parse numbers and compute mesh normals. The path helpers know only '/' as separator, and
 * title and extension start from the file name, so a dot in a folder's name does not count.
 */
#include "orvista/Utilities.h"

#include <vyplat/Text.h>

#include <cmath>
#include <cstdio>
#include <cwctype>

namespace orvista {

std::wstring GetFolderOfPath(const std::wstring& path)
{
    size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos)
        return std::wstring();
    // The slash is kept, so folder plus file name gives the path again.
    return path.substr(0, slash + 1);
}

std::wstring GetFileName(const std::wstring& path)
{
    size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring GetFileTitle(const std::wstring& path)
{
    std::wstring name = GetFileName(path);
    // The last dot counts: "a.tar.gz" gives "a.tar", and ".ini" gives an empty title.
    size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring GetFileExtension(const std::wstring& path)
{
    std::wstring name = GetFileName(path);
    size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos)
        return std::wstring();
    std::wstring ext = name.substr(dot + 1);
    // More than 8 characters after the dot are not taken for an extension.
    if (ext.size() > 8)
        return std::wstring();
    return ext;
}

size_t SplitString(std::vector<std::wstring>& pieces, const std::wstring& text,
                   const std::wstring& delimiters)
{
    // Pieces are appended to what the vector holds, and the result counts those too. Runs of
    // delimiters give no empty pieces: ",a,,b" adds "a" and "b".
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = text.find_first_not_of(delimiters, pos);
        if (start == std::wstring::npos)
            break;
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::wstring::npos)
            end = text.size();
        pieces.push_back(text.substr(start, end - start));
        pos = end;
    }
    return pieces.size();
}

std::wstring TrimString(const std::wstring& text)
{
    size_t b = 0, e = text.size();
    while (b < e && std::iswspace(text[b]))
        ++b;
    while (e > b && std::iswspace(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

std::wstring ToUpper(const std::wstring& text)
{
    // Only ASCII letters change, whatever the locale says of others.
    std::wstring out = text;
    for (auto& c : out)
        if (c < 128)
            c = static_cast<wchar_t>(std::towupper(c));
    return out;
}

std::wstring ToLower(const std::wstring& text)
{
    std::wstring out = text;
    for (auto& c : out)
        if (c < 128)
            c = static_cast<wchar_t>(std::towlower(c));
    return out;
}

void TruncateToAnsiBytes(std::wstring& text)
{
    constexpr size_t kLimit = 50;
    const std::string bytes = vyplat::wideToAnsi(text);
    if (2 * bytes.size() < kLimit)
        return;
    // Walk the characters from the start: a byte above 0x80 leads a
    // two-byte character, whatever follows it.
    size_t end = 0;
    while (end < bytes.size() && end < kLimit) {
        const size_t width = static_cast<unsigned char>(bytes[end]) > 0x80 ? 2 : 1;
        // With 49 bytes taken, a two-byte character would end at 51, so the cut falls before it
        // and never halves it.
        if (end + width > kLimit)
            break;
        end += width;
    }
    text = vyplat::ansiToWide(bytes.substr(0, end));
}

bool ParseDecimalNumber(const char* text, double& value)
{
    if (!text)
        return false;
    // Accepts an optional minus, digits, an optional fraction and an optional exponent, up to the
    // end of the text. "+1", ".5", "1." and "1e" are refused, and value is then left unchanged.
    const char* p = text;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9')
        return false;
    // The integer part wraps like the 32-bit accumulator it always was.
    uint32_t integer = 0;
    while (*p >= '0' && *p <= '9') {
        integer = integer * 10u + static_cast<uint32_t>(*p - '0');
        ++p;
    }
    double fraction = 0.0;
    if (*p == '.') {
        ++p;
        const char* first = p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (p == first)
            return false;
        // Runs from the last digit to the first: for "25", 5 gives 0.5, then 2 gives 0.2 + 0.05 =
        // 0.25.
        for (const char* q = p - 1; q >= first; --q)
            fraction = (*q - '0') * 0.1 + fraction * 0.1;
    }
    int exponent = 0;
    bool negativeExponent = false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') {
            negativeExponent = *p == '-';
            ++p;
        }
        if (*p < '0' || *p > '9')
            return false;
        uint32_t e = 0;
        while (*p >= '0' && *p <= '9') {
            // The exponent stops growing at 999999 at most, so it fits an int; further digits are
            // still consumed.
            if (e < 100000)
                e = e * 10u + static_cast<uint32_t>(*p - '0');
            ++p;
        }
        exponent = static_cast<int>(e);
    }
    if (*p != '\0')
        return false;
    double v = static_cast<double>(static_cast<int32_t>(integer)) + fraction;
    for (int i = 0; i < exponent; ++i) {
        if (negativeExponent)
            v /= 10.0;
        else
            v *= 10.0;
        // Zero and infinity no longer change, so a huge exponent ends early: "1e400" succeeds with
        // infinity.
        if (v == 0.0 || std::isinf(v))
            break;
    }
    value = negative ? -v : v;
    return true;
}

void ComputeVertexNormals(uint32_t vertexCount, uint32_t triangleCount, const float* positions,
                          const uint32_t* indices, float* normals)
{
    // The normals are summed up below, so they must start from zero; the array needs three floats
    // per vertex.
    for (uint32_t i = 0; i < 3 * vertexCount; ++i)
        normals[i] = 0.0f;
    for (uint32_t t = 0; t < triangleCount; ++t) {
        uint32_t a = indices[3 * t], b = indices[3 * t + 1], c = indices[3 * t + 2];
        // A triangle with an index out of range is skipped whole.
        if (a >= vertexCount || b >= vertexCount || c >= vertexCount)
            continue;
        const float* pa = positions + 3 * a;
        const float* pb = positions + 3 * b;
        const float* pc = positions + 3 * c;
        float e1[3] = {pb[0] - pa[0], pb[1] - pa[1], pb[2] - pa[2]};
        float e2[3] = {pc[0] - pa[0], pc[1] - pa[1], pc[2] - pa[2]};
        // The direction follows the winding: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1).
        float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                      e1[0] * e2[1] - e1[1] * e2[0]};
        float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // At unit length each triangle weighs the same whatever its area; the threshold avoids
        // dividing by almost zero.
        if (len > 1e-10f)
            for (float& x : n)
                x /= len;
        for (uint32_t v : {a, b, c})
            for (int k = 0; k < 3; ++k)
                normals[3 * v + k] += n[k];
    }
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float* n = normals + 3 * v;
        float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A vertex without triangles keeps a zero normal.
        if (len > 1e-10f)
            for (int k = 0; k < 3; ++k)
                n[k] /= len;
    }
}

} // namespace orvista
