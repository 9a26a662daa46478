/*
 * Loads two stroke fonts, one for single-byte codes and one for two-byte codes, and turns text
 * into a width or pen strokes. SetTxtFont and SetHzFont read a whole file, keep its shape bytes
 * and build an index from character code to byte offset. GetHzWidth and getLineStripe need both
 * fonts loaded, GetTxtWidth just the first. Text is converted to ANSI bytes, each byte or pair
 * picks a shape, and walkShape runs that shape's commands through callbacks, so measuring and
 * drawing interpret the bytes alike.
 */
#include "QnGeShx.h"

#include <cstdio>
#include <string>

#include <vyplat/Text.h>

namespace {

// The limit also keeps each offset into a font small enough for the int32_t entries of the
// indexes.
constexpr size_t kMaxFontBytes = 64u << 20; // larger files are no fonts

// The direction table of vector bytes, by the low nibble.
const float kDir[16][2] = {{1, 0},  {1, 0.5f},  {1, 1},  {0.5f, 1},   {0, 1},   {-0.5f, 1},
                           {-1, 1}, {-1, 0.5f}, {-1, 0}, {-1, -0.5f}, {-1, -1}, {-0.5f, -1},
                           {0, -1}, {0.5f, -1}, {1, -1}, {1, -0.5f}};

// Joins with one slash and turns backslashes round: folder "C:\fonts" and name "a.shx" give
// "C:/fonts/a.shx". An empty or null folder adds no slash, so the name stays relative.
std::string fontPath(const wchar_t* folder, const wchar_t* fileName)
{
    std::wstring path = folder ? folder : L"";
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/')
        path += L'/';
    path += fileName ? fileName : L"";
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    return vyplat::wideToUtf8(path);
}

// On failure bytes may hold part of the file, so callers must not use it then.
bool readFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    bytes.clear();
    uint8_t chunk[65536];
    bool ok = true;
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof(chunk), f);
        bytes.insert(bytes.end(), chunk, chunk + n);
        // Tested after each chunk, so an oversized file costs at most one chunk beyond the limit.
        if (bytes.size() > kMaxFontBytes) {
            ok = false;
            break;
        }
        // A short read means either the end or an error, and only ferror tells them apart. A file
        // of exactly 65536 bytes ends on a second read of 0 bytes.
        if (n < sizeof(chunk)) {
            ok = !std::ferror(f);
            break;
        }
    }
    std::fclose(f);
    return ok;
}

// Little-endian and signed: bytes FE FF give -2. There is no bounds check here or in u32, so
// callers compare the file size first.
int16_t i16(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<int16_t>(static_cast<uint16_t>(b[at] | (b[at + 1] << 8)));
}

uint32_t u32(const std::vector<uint8_t>& b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
           (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

std::string ansiText(const wchar_t* text)
{
    return text ? vyplat::wideToAnsi(text) : std::string();
}

// Reads the next byte of a shape, or false at the end of the font data.
struct Reader {
    const unsigned char* p;
    const unsigned char* end;
    bool next(unsigned char& c)
    {
        if (p >= end)
            return false;
        c = *p++;
        return true;
    }
    // Reads a two's complement byte: 0xFF gives -1. At the end of the data v keeps its old value.
    bool nextSigned(int& v)
    {
        unsigned char c;
        if (!next(c))
            return false;
        v = static_cast<signed char>(c);
        return true;
    }
    // Past the name and its NUL.
    bool skipName()
    {
        while (p < end)
            if (*p++ == 0)
                return true;
        return false;
    }
    // The bytes that code 14 skips after itself.
    void skipCommand()
    {
        unsigned char c;
        if (!next(c))
            return;
        // The skipped command's operands must go with it, or walkShape would take them for
        // commands: 3 and 4 have one, 8 has two.
        const signed char s = static_cast<signed char>(c);
        const int extra = (s == 3 || s == 4) ? 1 : (s == 8 ? 2 : 0);
        for (int i = 0; i < extra; ++i)
            next(c);
    }
};

} // namespace

// The heights are divisors and stay 0 until a font is loaded, which is why the public text methods
// test the loaded flags before they divide.
QnGeShx::QnGeShx() : mTxtHeight(0.0f), mFallback(0), mHzHeight(0.0f), mTxtLoaded(0), mHzLoaded(0) {}

QnGeShx::~QnGeShx() = default;
// Memberwise copying is enough because the indexes hold offsets, not pointers into the data of the
// other object.
QnGeShx::QnGeShx(const QnGeShx& other) = default;
QnGeShx& QnGeShx::operator=(const QnGeShx& other) = default;

int QnGeShx::SetTxtFont(const wchar_t* folder, const wchar_t* fileName)
{
    // A font is set once per object; a second call returns 0 and keeps the first font.
    if (!mTxtIndex.empty())
        return 0;
    std::vector<uint8_t> file;
    if (!readFile(fontPath(folder, fileName), file))
        return 0;
    // Header: N at 28, then N index entries of (number, length); entry 0 is
    // the font description whose fourth byte from the end is "above".
    if (file.size() < 34)
        return 0;
    const int n = i16(file, 28);
    // The test for n < 1 must come first, as a negative n would become a huge size_t.
    if (n < 1 || 30 + 4 * static_cast<size_t>(n) > file.size())
        return 0;
    const int len0 = i16(file, 32);
    const size_t start = 30 + 4 * static_cast<size_t>(n);
    if (len0 < 4 || start + static_cast<size_t>(len0) > file.size())
        return 0;
    // len0 of at least 4 keeps this byte inside the description. With n = 3 and len0 = 10 the
    // description starts at 42, the byte is at 48 and the shapes begin at 52.
    const signed char above = static_cast<signed char>(file[start + len0 - 4]);
    const size_t dataStart = start + static_cast<size_t>(len0);

    std::vector<int32_t> index(256, -1);
    const int64_t dataSize = static_cast<int64_t>(file.size() - dataStart);
    int32_t fallback = -1;
    // This format stores lengths but no offsets, so a shape's place is the sum of the lengths
    // before it: after a first shape of 20 bytes the second starts at 20. Numbers outside 0 to 255
    // get no index entry, yet their lengths must still be added.
    int64_t running = 0;
    for (int i = 1; i < n; ++i) {
        const int number = i16(file, 30 + 4 * static_cast<size_t>(i));
        const int length = i16(file, 32 + 4 * static_cast<size_t>(i));
        if (length < 0)
            return 0; // the index no longer tells where the shapes are
        // A shape that starts outside the data is a missing glyph.
        if (running < dataSize) {
            if (number >= 0 && number < 256)
                index[static_cast<size_t>(number)] = static_cast<int32_t>(running);
            if (number == 63)
                fallback = static_cast<int32_t>(running);
        }
        running += length;
    }
    // Without a shape 63 the first shape in the data stands in. Codes with no shape are then
    // pointed at the fallback, so a loaded index has no negative entry.
    if (fallback < 0)
        fallback = 0;
    for (int32_t& v : index)
        if (v < 0)
            v = fallback;

    // Never 0, since the text methods divide by it. Members are first changed from here on, so
    // each earlier return leaves the object as it was.
    mTxtHeight = above != 0 ? static_cast<float>(above) : 6.0f;
    mTxtIndex.swap(index);
    mTxtData.assign(file.begin() + static_cast<std::ptrdiff_t>(dataStart), file.end());
    mFallback = fallback;
    mTxtLoaded = 1;
    return 1;
}

int QnGeShx::SetHzFont(const wchar_t* folder, const wchar_t* fileName)
{
    if (!mHzIndex.empty())
        return 0;
    std::vector<uint8_t> file;
    if (!readFile(fontPath(folder, fileName), file))
        return 0;
    // Header: N at 27, one escape range, then N entries of (number, length,
    // absolute offset); entry 0 is the font description.
    if (file.size() < 43)
        return 0;
    const int n = i16(file, 27);
    if (n < 1 || 35 + 8 * static_cast<size_t>(n) > file.size())
        return 0;
    const int len0 = i16(file, 37);
    const uint32_t off0 = u32(file, 39);
    // Added in 64 bits, because a large off0 could wrap a 32-bit sum and pass the test.
    if (len0 < 4 || static_cast<uint64_t>(off0) + static_cast<uint64_t>(len0) > file.size())
        return 0;
    const signed char above = static_cast<signed char>(file[off0 + len0 - 4]);
    const size_t dataStart = 35 + 8 * static_cast<size_t>(n) + static_cast<size_t>(len0);
    if (dataStart > file.size())
        return 0;

    // One cell for each pair of bytes from 0xA1 to 0xFE. Cells left at -1 make hzShape return
    // null, and the callers then use the fallback of the other font.
    std::vector<int32_t> index(94 * 94, -1);
    for (int i = 1; i < n; ++i) {
        const size_t at = 35 + 8 * static_cast<size_t>(i);
        const uint8_t low = file[at], high = file[at + 1];
        if (low == 0 && high == 0)
            continue;
        // The low byte is the trail byte and the high byte the lead. Bytes below 0xA1 wrap round
        // to 95 or more, and 0xFF gives 94, so the one test against 94 rejects both sides.
        const uint8_t row = static_cast<uint8_t>(low - 0xA1),
                      col = static_cast<uint8_t>(high - 0xA1);
        const uint32_t off = u32(file, at + 4);
        // A shape outside the data is a missing glyph.
        if (row < 94 && col < 94 && off >= dataStart && off < file.size())
            index[row * 94u + col] = static_cast<int32_t>(off - dataStart);
    }

    mHzHeight = above != 0 ? static_cast<float>(above) : 16.0f;
    mHzIndex.swap(index);
    mHzData.assign(file.begin() + static_cast<std::ptrdiff_t>(dataStart), file.end());
    mHzLoaded = 1;
    return 1;
}

// Pass txtEnd with pointers from txtShape or fallbackShape, and hzEnd with those from hzShape; the
// reader compares the two pointers, so they must belong to the same data.
const unsigned char* QnGeShx::txtEnd() const { return mTxtData.data() + mTxtData.size(); }
const unsigned char* QnGeShx::hzEnd() const { return mHzData.data() + mHzData.size(); }

const unsigned char* QnGeShx::txtShape(unsigned char code) const
{
    // The size test still matters after loading: a font with no shape data has offset 0 in each
    // entry and a size of 0.
    const int32_t off = mTxtIndex.empty() ? -1 : mTxtIndex[code];
    if (off < 0 || static_cast<size_t>(off) >= mTxtData.size())
        return nullptr;
    return mTxtData.data() + off;
}

const unsigned char* QnGeShx::fallbackShape() const
{
    if (mFallback < 0 || static_cast<size_t>(mFallback) >= mTxtData.size())
        return nullptr;
    return mTxtData.data() + mFallback;
}

const unsigned char* QnGeShx::hzShape(unsigned char lead, unsigned char trail) const
{
    if (mHzIndex.empty() || lead < 0xA1 || trail < 0xA1 || lead > 0xFE || trail > 0xFE)
        return nullptr;
    // The trail byte selects the row, as in SetHzFont; both places must change together.
    const int32_t off = mHzIndex[(trail - 0xA1) * 94u + (lead - 0xA1)];
    if (off < 0 || static_cast<size_t>(off) >= mHzData.size())
        return nullptr;
    return mHzData.data() + off;
}

// The high nibble is the length and the low nibble the direction: 0x31 gives length 3 along (1,
// 0.5), so (3, 1.5).
void QnGeShx::GetXY(unsigned char vectorByte, float& dx, float& dy)
{
    const float len = static_cast<float>(vectorByte >> 4);
    dx = kDir[vectorByte & 15][0] * len;
    dy = kDir[vectorByte & 15][1] * len;
}

namespace {

// Walks the shape bytes after the name: pen(1 or 2), move(dx, dy) in shape
// units already scaled by codes 3 and 4, save() and restore() for codes 5
// and 6. Stops at the closing 0 or at the end of the data.
template <class Pen, class Move, class Save, class Restore>
void walkShape(const unsigned char* definition, const unsigned char* end, Pen pen, Move move,
               Save save, Restore restore)
{
    // A missing shape thus has no width and draws nothing.
    if (!definition)
        return;
    Reader r{definition, end};
    if (!r.skipName())
        return;
    // The scale builds up over the whole shape: code 3 with 2, then code 4 with 3, leaves 1.5.
    float scale = 1.0f;
    unsigned char c;
    while (r.next(c) && c != 0) {
        int a, b;
        // Bytes from 0x80 up become negative here and reach the default case, where the unsigned c
        // still gives the right nibbles.
        switch (static_cast<signed char>(c)) {
        case 1:
        case 2:
            pen(static_cast<int>(c));
            break;
        case 3:
            if (r.nextSigned(a) && a != 0) // a zero divisor leaves the scale alone
                scale /= static_cast<float>(a);
            break;
        case 4:
            if (r.nextSigned(a))
                scale *= static_cast<float>(a);
            break;
        case 5:
            save();
            break;
        case 6:
            restore();
            break;
        case 8:
            if (r.nextSigned(a) && r.nextSigned(b))
                move(scale * static_cast<float>(a), scale * static_cast<float>(b));
            break;
        case 9:
            // Pairs run up to (0, 0), which is consumed but makes no move. Data that ends inside a
            // pair stops this loop and then the outer one.
            while (r.nextSigned(a) && r.nextSigned(b) && (a != 0 || b != 0))
                move(scale * static_cast<float>(a), scale * static_cast<float>(b));
            break;
        case 14:
            r.skipCommand();
            break;
        default: {
            const float len = static_cast<float>(c >> 4);
            move(scale * kDir[c & 15][0] * len, scale * kDir[c & 15][1] * len);
        }
        }
    }
}

} // namespace

// Adds up the x moves whether the pen is up or down, so the result is the advance to the next
// character in shape units, not the extent of the ink. Moves to the left reduce it.
float QnGeShx::GetWidth(const unsigned char* definition, const unsigned char* end)
{
    float width = 0.0f, saved = 0.0f;
    walkShape(
        definition, end, [](int) {}, [&](float dx, float) { width += dx; }, [&] { saved = width; },
        [&] { width = saved; });
    return width;
}

// Leaves x and y where the shape ends, which is where the next character starts. stripStarts
// receives the index in points at which each strip begins.
void QnGeShx::getCharacterLineStripe(const unsigned char* definition, const unsigned char* end,
                                     float& x, float& y, float scaleX, float scaleY,
                                     std::vector<int>& stripStarts, QnGePointArray& points)
{
    if (!mTxtLoaded)
        return;
    bool penDown = false;
    int lastPen = 0;              // no pen command yet in this shape
    float savedX = x, savedY = y; // a restore before any save goes to the start
    walkShape(
        definition, end,
        [&](int code) {
            // A strip opens only when the pen goes down from up; a repeated code 1 continues the
            // strip in progress. The current position is added first, as the moves add just their
            // end points.
            if (code == 1 && (lastPen == 0 || lastPen == 2)) {
                stripStarts.push_back(points.length());
                points.append(QnGePoint(x, y, 0.0));
            }
            penDown = code == 1;
            lastPen = code;
        },
        [&](float dx, float dy) {
            x += scaleX * dx;
            y += scaleY * dy;
            if (penDown)
                points.append(QnGePoint(x, y, 0.0));
        },
        [&] {
            savedX = x;
            savedY = y;
        },
        [&] {
            x = savedX;
            y = savedY;
        });
}

float QnGeShx::GetTxtWidth(const wchar_t* text, float height, float widthFactor)
{
    if (!mTxtLoaded)
        return 0.0f;
    float sum = 0.0f;
    for (unsigned char c : ansiText(text))
        sum += GetWidth(txtShape(c), txtEnd());
    return sum * height * widthFactor / mTxtHeight;
}

float QnGeShx::GetHzWidth(const wchar_t* text, float height, float widthFactor)
{
    if (!mTxtLoaded || !mHzLoaded)
        return 0.0f;
    const float g = height * widthFactor / mTxtHeight, h = height * widthFactor / mHzHeight;
    const std::string s = ansiText(text);
    float sum = 0.0f;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // A lead byte at the end of the text sees 0 here and takes the branch that ends the loop.
        const unsigned char t = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (c <= 0xA0) {
            sum += g * GetWidth(txtShape(c), txtEnd());
            ++i;
        } else if (t == 0) {
            sum += g * GetWidth(txtShape(c), txtEnd());
            break;
        } else if (t <= 0xA0) {
            // A lead byte with a trail byte outside the table counts as one fallback character,
            // and both bytes are used up.
            sum += g * GetWidth(fallbackShape(), txtEnd());
            i += 2;
        } else {
            const unsigned char* shape = hzShape(c, t);
            if (shape)
                sum += h * GetWidth(shape, hzEnd());
            else
                sum += 2.0f * g * GetWidth(fallbackShape(), txtEnd());
            i += 2;
        }
    }
    return sum;
}

void QnGeShx::getLineStripe(const wchar_t* text, float height, float widthFactor,
                            std::vector<int>& stripStarts, QnGePointArray& points, bool flipY)
{
    if (!mTxtLoaded || !mHzLoaded)
        return;
    // widthFactor stretches x alone. The two fonts are scaled apart, so that each one's own height
    // comes out as the requested height.
    const float txtX = height / mTxtHeight * widthFactor, hzX = height / mHzHeight * widthFactor;
    float txtY = height / mTxtHeight, hzY = height / mHzHeight;
    // Negated y scales mirror the moves inside the shapes, for targets whose y axis points the
    // other way.
    if (flipY) {
        txtY = -txtY;
        hzY = -hzY;
    }
    float x = 0.0f, y = 0.0f;
    const std::string s = ansiText(text);
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const unsigned char t = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
        if (c == 0x0A) {
            x = 0.0f;
            y -= height / mHzHeight * widthFactor;
        }
        if (c <= 0xA0) {
            getCharacterLineStripe(txtShape(c), txtEnd(), x, y, txtX, txtY, stripStarts, points);
            ++i;
        } else if (t == 0) {
            getCharacterLineStripe(txtShape(c), txtEnd(), x, y, txtX, txtY, stripStarts, points);
            break;
        } else if (t <= 0xA0) {
            getCharacterLineStripe(fallbackShape(), txtEnd(), x, y, txtX, txtY, stripStarts,
                                   points);
            i += 2;
        } else {
            const unsigned char* shape = hzShape(c, t);
            if (shape) {
                getCharacterLineStripe(shape, hzEnd(), x, y, hzX, hzY, stripStarts, points);
            } else {
                for (int k = 0; k < 2; ++k)
                    getCharacterLineStripe(fallbackShape(), txtEnd(), x, y, txtX, txtY, stripStarts,
                                           points);
            }
            i += 2;
        }
    }
}
