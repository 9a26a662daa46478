/*
 * Turns STEP text into instances that are found by number and read when asked for. Opening keeps
 * the whole text and makes one pass over it, which notes each instance's type and the byte range
 * of its arguments without parsing them. The first request for an instance's arguments runs the
 * parser over that range, and the result stays in its entry until releaseArguments drops all
 * parsed values together. Lists and texts lie in a chunked store, so what a caller got from an
 * argument must not be used after that release. Type and enumeration names are interned apart and
 * outlive it.
 */
#include "StepFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>

#include <vyplat/Locale.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

namespace orvista::ifc {

namespace {

// Returned by reference from typeName when there is no such instance, so it has to outlive every
// call.
const std::string kNoName;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// ASCII classes, inline and without the locale: the reader calls them for
// every byte of a big file.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isNameChar(char c) { return isAlpha(c) || isDigit(c) || c == '_'; }
char toUpper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Skips blanks and comments; returns the position of the next other byte.
size_t skipBlank(const std::string& t, size_t i)
{
    while (i < t.size()) {
        if (isSpace(t[i]))
            ++i;
        else if (t[i] == '/' && i + 1 < t.size() && t[i + 1] == '*') {
            const size_t close = t.find("*/", i + 2);
            // A comment that never closes swallows the rest of the text, so callers meet the end
            // rather than a false statement.
            i = close == std::string::npos ? t.size() : close + 2;
        } else
            break;
    }
    return i;
}

// The position after the string that opens at i (a quote), or npos.
size_t skipString(const std::string& t, size_t i)
{
    for (++i; i < t.size(); ++i)
        if (t[i] == '\'') {
            // A doubled quote stands for one quote inside the string: in 'it''s' the scan steps
            // over the pair and stops after the last quote.
            if (i + 1 < t.size() && t[i + 1] == '\'')
                ++i;
            else
                return i + 1;
        }
    return std::string::npos;
}

// The position of the parenthesis that closes the one before i, or npos.
size_t matchParen(const std::string& t, size_t i)
{
    // Starts at 1 because the opening parenthesis is already behind i. For "1,(2))" the depth goes
    // 1, 2, 1, 0 and the last parenthesis is the answer.
    int depth = 1;
    while (i < t.size()) {
        const char c = t[i];
        // Strings are stepped over whole, so a parenthesis inside a text does not change the
        // depth.
        if (c == '\'') {
            i = skipString(t, i);
            if (i == std::string::npos)
                return i;
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0)
            return i;
        ++i;
    }
    return std::string::npos;
}

// Appends one code point as one to four bytes, the lead byte telling how many follow. 0xE9 takes
// two: 0xC0 | 3 gives C3 and 0x80 | 0x29 gives A9.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The digit's value, or -1 for any other character; callers either test for that or clamp it to 0.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// How deep lists and typed values may nest in one instance's arguments.
// The schemas nest three or four levels; the bound keeps the recursive
// reader, and everything that walks a value, far from the stack's end.
constexpr int kMaxNesting = 100;
// The most values one list, and bytes one text, may hold: their counts are
// 32 bits.
constexpr size_t kMaxCount = UINT32_MAX;

// A recursive descent reader over one instance's argument bytes. Values wait on a stack shared by
// all nesting levels; each list remembers where it began, and on closing copies its part into the
// store and cuts the stack back. In "1,(2,3)" the 1 is pushed, the inner list begins at 1, pushes
// 2 and 3, is copied out, and then goes on the stack itself as the second value. Any syntax error
// makes the whole list fail.
class ArgParser {
public:
    ArgParser(const char* b, const char* e, StepStore& store, std::vector<StepValue>& stack,
              StepNames& names)
        : p(b),
          end(e),
          m_store(store),
          m_stack(stack),
          m_names(names)
    {
    }

    // The instance's argument list ("a,b,(c,d)" without its parentheses).
    bool list(StepList& out)
    {
        // An index and not a pointer, since the stack may move as nested values are pushed.
        const size_t base = m_stack.size();
        const bool ok = items() && m_stack.size() - base <= kMaxCount;
        if (ok)
            out = m_store.list(m_stack.data() + base, m_stack.size() - base);
        // Runs after a failure too: a nested list that fails returns with its values still on the
        // stack, and this takes them off.
        m_stack.resize(base);
        return ok;
    }

private:
    // Values parted by commas up to the end of the range, which stands in for the closing
    // parenthesis. Blank text is an empty list; a trailing comma fails, because a value must
    // follow it.
    bool items()
    {
        skip();
        if (p == end)
            return true;
        for (;;) {
            StepValue v;
            if (!value(v))
                return false;
            m_stack.push_back(v);
            skip();
            if (p == end)
                return true;
            if (*p != ',')
                return false;
            ++p;
        }
    }
    void skip()
    {
        while (p < end && isSpace(*p))
            ++p;
    }
    // One value, refused when it nests deeper than kMaxNesting.
    bool value(StepValue& v)
    {
        if (depth >= kMaxNesting)
            return false;
        ++depth;
        const bool ok = oneValue(v);
        // Counted down after a failure as well, so depth is the number of values still open.
        --depth;
        return ok;
    }
    bool oneValue(StepValue& v)
    {
        skip();
        if (p == end)
            return false;
        const char c = *p;
        if (c == '$') {
            ++p;
            v.kind = StepValue::Null;
            return true;
        }
        if (c == '*') {
            ++p;
            v.kind = StepValue::Derived;
            return true;
        }
        if (c == '#') {
            ++p;
            uint64_t n = 0;
            const char* start = p;
            while (p < end && *p >= '0' && *p <= '9') {
                // The cap keeps a long run of digits from overflowing: 2^40 * 10 + 9 still fits 64
                // bits.
                n = std::min<uint64_t>(n * 10 + uint64_t(*p - '0'), uint64_t(1) << 40);
                ++p;
            }
            if (p == start)
                return false;
            v.kind = StepValue::Ref;
            v.ref = static_cast<uint32_t>(n);
            return true;
        }
        if (c == '\'') {
            const char* start = ++p;
            // Stays true while the text has neither a doubled quote nor a backslash. Such a text
            // goes to the store straight from the file's bytes; others are first copied and
            // decoded.
            bool plain = true;
            while (p < end) {
                if (*p == '\'') {
                    if (p + 1 < end && p[1] == '\'') {
                        plain = false;
                        p += 2;
                        continue;
                    }
                    break;
                }
                plain = plain && *p != '\\';
                ++p;
            }
            if (p == end || size_t(p - start) > kMaxCount)
                return false;
            v.kind = StepValue::String;
            v.text = plain ? m_store.text(std::string_view(start, size_t(p - start)))
                           : m_store.text(DecodeStepString(std::string(start, p)));
            ++p;
            return true;
        }
        if (c == '.') {
            const char* start = ++p;
            while (p < end && *p != '.')
                ++p;
            if (p == end || size_t(p - start) > kMaxCount)
                return false;
            v.kind = StepValue::Enum;
            // Kept without its points, so .T. is stored as "T". Its letters stay as written,
            // unlike the names of typed values below.
            v.text = m_names.intern(std::string_view(start, size_t(p - start)));
            ++p;
            return true;
        }
        if (c == '(') {
            ++p;
            v.kind = StepValue::List;
            // What lies above this mark belongs to this list, what lies below to the lists around
            // it.
            const size_t base = m_stack.size();
            skip();
            if (p < end && *p == ')') {
                ++p;
                return true;
            }
            for (;;) {
                StepValue item;
                if (!value(item))
                    return false;
                m_stack.push_back(item);
                skip();
                if (p == end)
                    return false;
                if (*p == ')') {
                    ++p;
                    if (m_stack.size() - base > kMaxCount)
                        return false;
                    v.list = m_store.list(m_stack.data() + base, m_stack.size() - base);
                    m_stack.resize(base);
                    return true;
                }
                if (*p != ',')
                    return false;
                ++p;
            }
        }
        if (c == '"') { // binary: kept as text
            const char* start = ++p;
            while (p < end && *p != '"')
                ++p;
            if (p == end || size_t(p - start) > kMaxCount)
                return false;
            v.kind = StepValue::String;
            v.text = m_store.text(std::string_view(start, size_t(p - start)));
            ++p;
            return true;
        }
        if (isAlpha(c) || c == '_') {
            const char* start = p;
            while (p < end && isNameChar(*p))
                ++p;
            if (size_t(p - start) > kMaxCount)
                return false;
            std::string name(start, p);
            // In upper case, as index makes the entity names, so that a name compares equal
            // however the file writes it.
            for (char& ch : name)
                ch = toUpper(ch);
            v.kind = StepValue::Typed;
            v.text = m_names.intern(name);
            skip();
            if (p == end || *p != '(')
                return false;
            ++p;
            // Exactly one value is taken: IFCLABEL('x') becomes a Typed value named IFCLABEL with
            // a list of one. Empty parentheses fail in value, and a second value fails at the
            // comma.
            StepValue inner;
            if (!value(inner))
                return false;
            skip();
            if (p == end || *p != ')')
                return false;
            ++p;
            // The store copies the value, so the local one may go out of scope.
            v.list = m_store.list(&inner, 1);
            return true;
        }
        // A number, in the C locale whatever the process's is.
        bool real = false;
        // Whatever matched no case above must be a number; a stray character fails here for want
        // of a digit.
        if (!parseNumber(v.number, real))
            return false;
        v.kind = real ? StepValue::Real : StepValue::Integer;
        return true;
    }

    // Reads a number at p in one pass: sign, digits, fraction, exponent.
    // `real` tells a fraction or an exponent. False when no digit comes
    // before the exponent, the exponent has no digit, or the number runs on
    // into another fraction or exponent ("1.2.3", "1E5E2").
    bool parseNumber(double& out, bool& real)
    {
        // Mantissa and exponent by hand: strtod would follow the locale.
        const char* b = p;
        const char* e = end;
        bool neg = false;
        if (b < e && (*b == '+' || *b == '-'))
            neg = *b++ == '-';
        double mant = 0;
        int scale = 0, digits = 0, significant = 0;
        while (b < e && isDigit(*b)) {
            mant = mant * 10 + (*b++ - '0');
            ++digits;
            // Counts from the first digit that is not zero. "0.00125" gives mantissa 125, scale -5
            // and 3 significant digits, although 6 digits were read.
            significant += mant != 0;
        }
        if (b < e && *b == '.') {
            real = true;
            ++b;
            while (b < e && isDigit(*b)) {
                mant = mant * 10 + (*b++ - '0');
                --scale;
                ++digits;
                significant += mant != 0;
            }
        }
        if (!digits)
            return false;
        if (b < e && (*b == 'E' || *b == 'e')) {
            real = true;
            ++b;
            bool eneg = false;
            if (b < e && (*b == '+' || *b == '-'))
                eneg = *b++ == '-';
            if (b == e || !isDigit(*b))
                return false;
            int ex = 0;
            // Capped so that a long exponent cannot overflow: 100000 * 10 + 9 still fits an int.
            while (b < e && isDigit(*b))
                ex = std::min(ex * 10 + (*b++ - '0'), 100000);
            // The exponent adds to the places already counted in the fraction: 12.5E-1 has
            // mantissa 125 and scale -1 - 1 = -2, which is 1.25.
            scale += eneg ? -ex : ex;
        }
        if (b < e && (*b == '.' || *b == 'E' || *b == 'e'))
            return false;
        // p moves only once the number is known to be well formed; the old position is kept so
        // that the C library can read the same characters, sign included.
        const char* start = p;
        p = b;
        // Fifteen digits stay below 2^53, and 10^22 is the largest power of ten that a double
        // holds exactly.
        if (significant > 15 || scale < -22 || scale > 22) {
            // Beyond an exact mantissa or an exact power of ten the C
            // library rounds correctly.
            out = vyplat::c_strtod(std::string(start, b).c_str(), nullptr);
            return true;
        }
        // Both the mantissa and the power of ten are exact: one division or
        // multiplication rounds as strtod would.
        static const double kPow[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        // A negative scale divides by a positive power, because 0.1 and its powers have no exact
        // double.
        const double value = scale < 0 ? mant / kPow[-scale] : mant * kPow[scale];
        out = neg ? -value : value;
        return true;
    }

    // The next byte to read. It never passes end, and each reader leaves it just after what it
    // took.
    const char* p;
    const char* end;
    StepStore& m_store;
    // Borrowed scratch space: it keeps its capacity from one instance to the next, which saves
    // allocations.
    std::vector<StepValue>& m_stack;
    StepNames& m_names;
    int depth = 0;
};

} // namespace

// Takes the text between the quotes and gives it back with its escapes resolved to UTF-8. Bytes
// outside an escape pass unchanged, and so does a backslash that begins no escape known here.
std::string DecodeStepString(const std::string& raw)
{
    std::string out;
    out.reserve(raw.size());
    for (size_t i = 0; i < raw.size();) {
        const char c = raw[i];
        if (c == '\'' && i + 1 < raw.size() && raw[i + 1] == '\'') {
            out += '\'';
            i += 2;
        } else if (c == '\\' && raw.compare(i, 4, "\\X2\\") == 0) {
            i += 4;
            // Groups of four hex digits, each a UTF-16 unit, up to the closing mark. A group with
            // another character in it ends the run early, and reading goes on from there as
            // ordinary text.
            while (i + 4 <= raw.size() && raw.compare(i, 4, "\\X0\\") != 0) {
                uint32_t unit = 0;
                bool ok = true;
                for (int k = 0; k < 4; ++k) {
                    const int h = hexValue(raw[i + k]);
                    ok = ok && h >= 0;
                    unit = unit * 16 + uint32_t(h < 0 ? 0 : h);
                }
                if (!ok)
                    break;
                i += 4;
                // Surrogate pairs of UTF-16.
                if (unit >= 0xD800 && unit < 0xDC00 && i + 4 <= raw.size()) {
                    uint32_t low = 0;
                    for (int k = 0; k < 4; ++k)
                        low = low * 16 + uint32_t(std::max(0, hexValue(raw[i + k])));
                    // The second group is consumed only when it is a low surrogate; otherwise it
                    // is read again as a unit of its own. D83D DE00 gives 0x10000 + (0x3D << 10) +
                    // 0x200 = 0x1F600.
                    if (low >= 0xDC00 && low < 0xE000) {
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        i += 4;
                    }
                }
                appendUtf8(out, unit);
            }
            if (raw.compare(i, 4, "\\X0\\") == 0)
                i += 4;
        } else if (c == '\\' && raw.compare(i, 4, "\\X4\\") == 0) {
            i += 4;
            // Eight digits hold a whole code point, so no pairs need joining here.
            while (i + 8 <= raw.size() && raw.compare(i, 4, "\\X0\\") != 0) {
                uint32_t cp = 0;
                for (int k = 0; k < 8; ++k)
                    cp = cp * 16 + uint32_t(std::max(0, hexValue(raw[i + k])));
                appendUtf8(out, cp);
                i += 8;
            }
            if (raw.compare(i, 4, "\\X0\\") == 0)
                i += 4;
        } else if (c == '\\' && raw.compare(i, 3, "\\X\\") == 0 && i + 5 <= raw.size() &&
                   hexValue(raw[i + 3]) >= 0 && hexValue(raw[i + 4]) >= 0) {
            // Two hex digits are the code point itself, 0 to 255: \X\E9 is 14 * 16 + 9 = 233, an e
            // with an acute accent.
            appendUtf8(out, uint32_t(hexValue(raw[i + 3]) * 16 + hexValue(raw[i + 4])));
            i += 5;
        } else if (c == '\\' && raw.compare(i, 3, "\\S\\") == 0 && i + 3 < raw.size()) {
            // The character after the mark stands for the one 128 higher: \S\i is 105 + 128 = 233,
            // the same letter.
            appendUtf8(out, uint32_t(static_cast<unsigned char>(raw[i + 3])) + 128);
            i += 4;
        } else if (c == '\\' && i + 1 < raw.size() && raw[i + 1] == '\\') {
            out += '\\';
            i += 2;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

static_assert(sizeof(StepValue) == 32, "a value is 32 bytes: a big file holds millions");

// The layout that StepStore::text writes, a four byte count and a closing zero, here for a text of
// no bytes.
const char StepText::kEmpty[sizeof(uint32_t) + 1] = {};

std::ostream& operator<<(std::ostream& out, const StepText& text) { return out << text.view(); }

namespace {
// The count of an empty list, eight bytes before no values.
alignas(StepValue) const uint64_t kEmptyList[1] = {0};
} // namespace

// Points just past the zero count, where a stored list would have its first value, so an empty
// list needs no block in the store and has no null pointer.
StepList::StepList() : m_p(reinterpret_cast<const StepValue*>(kEmptyList + 1)) {}

namespace {
constexpr size_t kChunk = size_t(1) << 20;
}

// Hands out the next bytes of the current chunk. Blocks stay where they are until clear or
// release, since a full chunk is followed by a new one and never grown.
char* StepStore::take(size_t bytes)
{
    // Rounded up to a multiple of 8 so that the next block is aligned for values too: 13 bytes
    // take 16.
    bytes = (bytes + 7) & ~size_t(7);
    if (bytes > m_left) {
        // A block larger than a chunk gets a chunk of its own; the current
        // chunk goes on taking the small ones. The first chunk is always a
        // whole one, kept by clear.
        if (bytes > kChunk && !m_chunks.empty()) {
            m_chunks.emplace_back(new char[bytes]);
            return m_chunks.back().get();
        }
        m_chunks.emplace_back(new char[kChunk]);
        m_at = m_chunks.back().get();
        m_left = kChunk;
        // Reached when the very first request is larger than a chunk: an ordinary chunk now stands
        // first, and the second call gives the block a chunk of its own.
        if (bytes > kChunk)
            return take(bytes);
    }
    char* at = m_at;
    m_at += bytes;
    m_left -= bytes;
    return at;
}

// Copies the values behind an eight byte header whose first four bytes are the count. The header
// is eight and not four so that the values stay aligned; three values take 8 + 3 * 32 = 104 bytes.
// The caller must keep count within 32 bits, as the parser does with kMaxCount.
StepList StepStore::list(const StepValue* values, size_t count)
{
    if (count == 0)
        return StepList();
    char* block = take(8 + count * sizeof(StepValue));
    const auto n = static_cast<uint32_t>(count);
    std::memset(block, 0, 8);
    std::memcpy(block, &n, sizeof n);
    auto* out = reinterpret_cast<StepValue*>(block + 8);
    // Constructs the values in raw memory. Nothing destroys them later, as the chunks are dropped
    // as plain bytes, so a StepValue must not own anything.
    std::uninitialized_copy(values, values + count, out);
    return StepList(out);
}

// Stores the count, the bytes and a closing zero, and points at the bytes. "WALL" needs 4 + 4 + 1
// = 9 bytes and takes 16.
StepText StepStore::text(std::string_view text)
{
    if (text.empty())
        return StepText();
    char* block = take(sizeof(uint32_t) + text.size() + 1);
    const auto n = static_cast<uint32_t>(text.size());
    std::memcpy(block, &n, sizeof n);
    std::memcpy(block + sizeof n, text.data(), text.size());
    block[sizeof n + text.size()] = 0;
    return StepText(block + sizeof n);
}

// Every list and text handed out before this call is void afterwards, as its memory is given out
// again.
void StepStore::clear()
{
    // The first chunk serves again, so that a small product costs no
    // allocation.
    if (m_chunks.empty())
        return;
    m_chunks.resize(1);
    // Taking up again at the full kChunk is right because take makes the first chunk exactly that
    // size.
    m_at = m_chunks.front().get();
    m_left = kChunk;
}

// Gives back the first chunk as well; with nothing left, the next take begins a new one.
void StepStore::release()
{
    m_chunks.clear();
    m_at = nullptr;
    m_left = 0;
}

StepText StepNames::intern(std::string_view name)
{
    auto it = m_texts.find(name);
    if (it != m_texts.end())
        return it->second;
    const StepText text = m_store.text(name);
    // The key must view the stored copy: the caller's name may be a local string that is gone
    // after the call.
    m_texts.emplace(text.view(), text);
    return text;
}

void StepNames::clear()
{
    // The map goes before the store, because its keys view the bytes that release frees.
    m_texts.clear();
    m_store.release();
}

// Reads the whole file into memory, since the entries refer to their arguments by position in the
// text. On failure the error is the system's message and the file opened before stays as it was.
bool StepFile::open(const std::string& fsPath, std::string& error)
{
    std::string text;
    if (!vyplat::readFileBytes(vyplat::utf8ToWide(fsPath), text)) {
        error = std::strerror(errno);
        return false;
    }
    return openText(std::move(text), error);
}

bool StepFile::openText(std::string text, std::string& error)
{
    // The values go first: they are marked in the entries.
    releaseArguments();
    // releaseArguments keeps the first chunk for reuse; this frees it too. It had to run before
    // m_entries is cleared, as it resets entries by their index.
    m_store.release();
    m_names.clear();
    m_text = std::move(text);
    m_schema.clear();
    m_entries.clear();
    m_slots.clear();
    m_sparse.clear();
    m_order.clear();
    m_typeIds.clear();
    m_typeNames.clear();
    // Place 0 is the empty name, so type 0 can mean a complex instance or no instance at all.
    m_typeNames.emplace_back();
    return index(error);
}

// An id is the name's place in m_typeNames, given in order of first appearance from 1 on.
uint32_t StepFile::internType(std::string_view name)
{
    auto it = m_typeIds.find(name);
    if (it != m_typeIds.end())
        return it->second;
    const auto id = static_cast<uint32_t>(m_typeNames.size());
    m_typeNames.emplace_back(name);
    m_typeIds.emplace(m_typeNames.back(), id);
    return id;
}
// Checks the header, notes each instance up to ENDSEC, then builds the table from numbers to
// entries. Arguments are only matched to their closing parenthesis here, so a syntax error inside
// them shows later, when arguments parses them.
bool StepFile::index(std::string& error)
{
    const std::string& t = m_text;
    size_t i = skipBlank(t, 0);
    if (t.compare(i, 13, "ISO-10303-21;") != 0) {
        error = "not an ISO 10303-21 file";
        return false;
    }
    // Header: only FILE_SCHEMA is read.
    const size_t data = t.find("DATA;");
    const size_t schema = t.find("FILE_SCHEMA", i);
    // Must stand before the data, so that the same word inside an instance is not taken for the
    // header's.
    if (schema != std::string::npos && (data == std::string::npos || schema < data)) {
        const size_t quote = t.find('\'', schema);
        if (quote != std::string::npos) {
            // The position after the closing quote, hence the 2 taken off below: for 'IFC4' with
            // its quote at 0, close is 6 and the length 6 - 0 - 2 = 4.
            const size_t close = skipString(t, quote);
            if (close != std::string::npos)
                m_schema = DecodeStepString(t.substr(quote + 1, close - quote - 2));
        }
    }
    if (data == std::string::npos) {
        error = "no DATA section";
        return false;
    }
    i = data + 5;
    std::vector<uint32_t> numbers; // of m_entries, before duplicates go
    for (;;) {
        i = skipBlank(t, i);
        // Text that ends without ENDSEC is accepted with the instances read so far.
        if (i >= t.size() || t.compare(i, 6, "ENDSEC") == 0)
            break;
        if (t[i] != '#') {
            // Skip a statement we do not know to its end.
            while (i < t.size() && t[i] != ';') {
                // A semicolon inside a string does not end the statement.
                if (t[i] == '\'') {
                    i = skipString(t, i);
                    if (i == std::string::npos)
                        break;
                } else
                    ++i;
            }
            if (i == std::string::npos || i >= t.size())
                break;
            ++i;
            continue;
        }
        char* stop = nullptr;
        const unsigned long id = std::strtoul(t.c_str() + i + 1, &stop, 10);
        i = static_cast<size_t>(stop - t.c_str());
        i = skipBlank(t, i);
        if (i >= t.size() || t[i] != '=') {
            error = "malformed instance near byte " + std::to_string(i);
            return false;
        }
        i = skipBlank(t, i + 1);
        const size_t nameStart = i;
        while (i < t.size() && isNameChar(t[i]))
            ++i;
        // Names are upper case in nearly every file: only others are copied.
        std::string_view name(t.data() + nameStart, i - nameStart);
        // Declared out here because name may view it until internType has run.
        std::string upper;
        if (std::any_of(name.begin(), name.end(), [](char ch) { return ch >= 'a' && ch <= 'z'; })) {
            upper.assign(name);
            for (char& ch : upper)
                ch = toUpper(ch);
            name = upper;
        }
        i = skipBlank(t, i);
        if (i >= t.size() || t[i] != '(') {
            error = "malformed instance #" + std::to_string(id);
            return false;
        }
        const size_t close = matchParen(t, i + 1);
        if (close == std::string::npos) {
            error = "instance #" + std::to_string(id) + " is cut off";
            return false;
        }
        // A complex instance "(A(...)B(...))" keeps no entity name.
        Entry entry;
        entry.type = name.empty() ? 0 : internType(name);
        // The range leaves out both parentheses. In "#7=A(1,2);", counted from the #, the
        // parenthesis is at 4, so begin is 5, close 8 and the length 3.
        entry.begin = i + 1;
        entry.length = close - (i + 1);
        m_entries.push_back(entry);
        i = skipBlank(t, close + 1);
        if (i < t.size() && t[i] == ';')
            ++i;
        numbers.push_back(static_cast<uint32_t>(id));
    }
    // The numbers look up their instances through a table when they are
    // dense enough (as writers number them), through a hash map otherwise.
    // The first of two instances of one number is kept.
    uint32_t highest = 0;
    for (uint32_t n : numbers)
        highest = std::max(highest, n);
    // A thousand instances may be numbered up to 4 * 1000 + 1024 = 5024 before the hash map is
    // used, which bounds the table by the count of instances and not by the numbers in the file.
    const bool dense = numbers.empty() || uint64_t(highest) <= 4 * uint64_t(numbers.size()) + 1024;
    if (dense)
        m_slots.assign(size_t(highest) + 1, 0);
    // Compacted in place: the entries and their numbers move down over the
    // repeated ones, in file order.
    size_t w = 0;
    for (size_t k = 0; k < numbers.size(); ++k) {
        const uint32_t n = numbers[k];
        const auto at = static_cast<uint32_t>(w);
        if (dense) {
            if (m_slots[n])
                continue;
            // Stored one higher than the index, because 0 marks a number without an instance.
            m_slots[n] = at + 1;
        } else if (!m_sparse.emplace(n, at).second)
            continue;
        // w never passes k, so no entry is overwritten before it is read. With numbers 5, 9, 5, 12
        // the third is skipped and 12 moves from place 3 to place 2.
        m_entries[w] = m_entries[k];
        numbers[w] = n;
        ++w;
    }
    m_entries.resize(w);
    numbers.resize(w);
    m_order = std::move(numbers);
    return true;
}

const StepFile::Entry* StepFile::find(uint32_t id) const
{
    // Both tables are empty before a file is opened; that case comes here too and finds nothing.
    if (!m_slots.empty() || m_sparse.empty()) {
        const uint32_t slot = id < m_slots.size() ? m_slots[id] : 0;
        return slot ? &m_entries[slot - 1] : nullptr;
    }
    auto it = m_sparse.find(id);
    return it == m_sparse.end() ? nullptr : &m_entries[it->second];
}

// Empty both for a number without an instance and for a complex instance.
const std::string& StepFile::typeName(uint32_t id) const
{
    const Entry* e = find(id);
    return e ? m_typeNames[e->type] : kNoName;
}

uint32_t StepFile::typeId(uint32_t id) const
{
    const Entry* e = find(id);
    return e ? e->type : 0;
}

// Parses an instance's arguments at the first call and answers later calls from the entry. Null
// when there is no such instance or its arguments cannot be read; a failure is remembered, so bad
// text is not parsed again and again.
const StepList* StepFile::arguments(uint32_t id)
{
    Entry* e = find(id);
    if (!e || e->failed)
        return nullptr;
    if (e->parsed)
        return &e->args;
    ArgParser parser(m_text.data() + e->begin, m_text.data() + e->begin + e->length, m_store,
                     m_stack, m_names);
    // Noted before parsing, so that releaseArguments also resets the entries that fail.
    m_parsed.push_back(static_cast<uint32_t>(e - m_entries.data()));
    if (!parser.list(e->args)) {
        e->failed = true;
        m_stack.clear();
        return nullptr;
    }
    e->parsed = true;
    // A big instance's list leaves no big scratch behind while the product
    // is made.
    if (m_stack.capacity() > 65536)
        m_stack = std::vector<StepValue>();
    return &e->args;
}

// Null for an index past the list as well as for a missing or unreadable instance, so one test
// covers all three. The pointer holds until releaseArguments.
const StepValue* StepFile::argument(uint32_t id, size_t index)
{
    const StepList* args = arguments(id);
    return args && index < args->size() ? &(*args)[index] : nullptr;
}

// Visits only the entries parsed since the last release, so its cost follows the work done and not
// the size of the file. The index and the interned names stay, and a later request parses the text
// anew.
void StepFile::releaseArguments()
{
    for (uint32_t k : m_parsed) {
        m_entries[k].parsed = false;
        m_entries[k].failed = false;
        // Set to the empty list because the old one points into memory that the store is about to
        // hand out again.
        m_entries[k].args = StepList();
    }
    m_parsed.clear();
    m_store.clear();
    m_stack.clear();
}

} // namespace orvista::ifc
