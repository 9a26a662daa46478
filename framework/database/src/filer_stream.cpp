// The text stream filer.
#include "QnDbStreamFiler.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "VyRxClass.h"
#include "filer_internal.h"
#include "vyplat/Text.h"

namespace {

bool isBlank(std::wint_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\v' || c == L'\f';
}

// Longest number token accepted; anything longer is malformed.
constexpr size_t kMaxToken = 64;

} // namespace

VYRX_DEFINE_FULL_MEMBERS(QnDbStreamFiler, QnDbFiler, 1u);

QnDbStreamFiler::QnDbStreamFiler() { m_controller = new VyDbFilerController; }

QnDbStreamFiler::~QnDbStreamFiler() { delete m_controller; }

// Widens one byte to one wide character, which is right for the ASCII digits, signs and points
// passed in here and not for other text; writeString sends its characters to the stream directly.
Ncad::ErrorStatus QnDbStreamFiler::putText(const std::string& ascii, bool newline)
{
    std::wiostream* s = m_controller->stream;
    if (!s)
        return fail(Ncad::eInvalidInput);
    std::wstring w(ascii.begin(), ascii.end());
    if (newline)
        w.push_back(L'\n');
    s->write(w.data(), static_cast<std::streamsize>(w.size()));
    if (!*s)
        return fail(Ncad::eStreamTooLarge);
    return Ncad::eOk;
}

// Collects the longest run that has the shape of a number and leaves the character after it in the
// stream. An integer read of 12.5 gives the token 12 and leaves .5 for the next read. The shape is
// checked only loosely here; the callers let from_chars have the last word, and a token such as 1e
// fails there.
Ncad::ErrorStatus QnDbStreamFiler::getToken(std::string& token, bool floating)
{
    token.clear();
    if (failed())
        return m_status;
    std::wiostream* s = m_controller->stream;
    if (!s)
        return fail(Ncad::eInvalidInput);
    const std::wint_t eof = std::char_traits<wchar_t>::eof();
    std::wint_t c = s->peek();
    while (c != eof && isBlank(c)) {
        s->get();
        c = s->peek();
    }
    if (c == eof)
        return fail(Ncad::eStreamTruncated);
    auto accept = [&](auto pred) {
        // The bound has to be <=: the token may grow to 65 characters, one past kMaxToken, and
        // that extra one is how the check below tells a 64-character token from a longer one.
        while (token.size() <= kMaxToken) {
            std::wint_t p = s->peek();
            if (p == eof || !pred(p))
                break;
            token.push_back(static_cast<char>(s->get()));
        }
    };
    auto digit = [](std::wint_t p) { return p >= L'0' && p <= L'9'; };
    if (c == L'-' || c == L'+')
        token.push_back(static_cast<char>(s->get()));
    if (floating) {
        std::wint_t p = s->peek();
        if (p == L'i' || p == L'n' || p == L'I' || p == L'N') {
            accept(
                [](std::wint_t q) { return (q >= L'a' && q <= L'z') || (q >= L'A' && q <= L'Z'); });
        } else {
            // Each part may be empty: .5 and 5. are collected whole, and a lone point is collected
            // too and then turned down by from_chars in readDouble.
            accept(digit);
            if (s->peek() == L'.') {
                token.push_back(static_cast<char>(s->get()));
                accept(digit);
            }
            p = s->peek();
            if (p == L'e' || p == L'E') {
                token.push_back(static_cast<char>(s->get()));
                p = s->peek();
                if (p == L'-' || p == L'+')
                    token.push_back(static_cast<char>(s->get()));
                accept(digit);
            }
        }
    } else {
        accept(digit);
    }
    if (token.size() > kMaxToken)
        return fail(Ncad::eInvalidInput);
    // Nothing but a sign, or nothing at all, was collected. At the end of the stream that counts
    // as a cut-off number, elsewhere as a wrong character, which stays unread: for the text abc
    // the a is still next.
    if (token.empty() || token == "-" || token == "+")
        return fail(s->peek() == eof ? Ncad::eStreamTruncated : Ncad::eInvalidInput);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbStreamFiler::getSigned(int64_t& value, int64_t lo, int64_t hi)
{
    value = 0;
    std::string t;
    if (getToken(t, false) != Ncad::eOk)
        return m_status;
    const char* b = t.data();
    // from_chars takes a leading minus but not a leading plus, so the plus is stepped over.
    if (*b == '+')
        ++b;
    int64_t v = 0;
    auto r = std::from_chars(b, t.data() + t.size(), v);
    // Three things must hold: the number fits 64 bits, the whole token was used up, and the value
    // lies in the caller's range. Until then value stays zero.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v < lo || v > hi)
        return fail(Ncad::eInvalidInput);
    value = v;
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbStreamFiler::getUnsigned(uint64_t& value, uint64_t hi)
{
    value = 0;
    std::string t;
    if (getToken(t, false) != Ncad::eOk)
        return m_status;
    const char* b = t.data();
    if (*b == '+')
        ++b;
    if (*b == '-')
        return fail(Ncad::eInvalidInput);
    uint64_t v = 0;
    auto r = std::from_chars(b, t.data() + t.size(), v);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || v > hi)
        return fail(Ncad::eInvalidInput);
    value = v;
    return Ncad::eOk;
}

namespace {

template <typename T> std::string decimal(T value)
{
    // The longest result is 20 characters, for the largest 64-bit values, so to_chars cannot run
    // out of room and r.ec needs no check.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// Stores a number just read (zero after a failed read) into the caller's
// target, when there is one; answers the read's status.
template <typename T, typename V> Ncad::ErrorStatus store(Ncad::ErrorStatus es, V v, T* target)
{
    if (target)
        *target = static_cast<T>(v);
    return es;
}

} // namespace

Ncad::ErrorStatus QnDbStreamFiler::writeInt16(int16_t value)
{
    return putText(decimal(value), true);
}
Ncad::ErrorStatus QnDbStreamFiler::writeUInt16(uint16_t value)
{
    return putText(decimal(value), true);
}
Ncad::ErrorStatus QnDbStreamFiler::writeInt32(int32_t value)
{
    return putText(decimal(value), true);
}
Ncad::ErrorStatus QnDbStreamFiler::writeUInt32(uint32_t value)
{
    return putText(decimal(value), true);
}
Ncad::ErrorStatus QnDbStreamFiler::writeBoolean(int32_t value)
{
    return putText(decimal(value), true);
}
Ncad::ErrorStatus QnDbStreamFiler::writeUInt8(uint8_t value)
{
    return putText(decimal(unsigned(value)), true);
}
Ncad::ErrorStatus QnDbStreamFiler::writeBool(bool value)
{
    return putText(value ? "1" : "0", true);
}
Ncad::ErrorStatus QnDbStreamFiler::writeUInt64(uint64_t value)
{
    return putText(decimal(value), false);
}

Ncad::ErrorStatus QnDbStreamFiler::writeDouble(double value)
{
    char buf[64];
    // Six significant digits in the manner of printf's %g: 0.1 stays 0.1, and 1234567 becomes
    // 1.23457e+06. A value read back matches the one written only within those digits.
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6);
    return putText(std::string(buf, r.ptr), true);
}

Ncad::ErrorStatus QnDbStreamFiler::readInt16(int16_t* value)
{
    int64_t v;
    Ncad::ErrorStatus es = getSigned(v, INT16_MIN, INT16_MAX);
    return store(es, v, value);
}

Ncad::ErrorStatus QnDbStreamFiler::readInt32(int32_t* value)
{
    int64_t v;
    Ncad::ErrorStatus es = getSigned(v, INT32_MIN, INT32_MAX);
    return store(es, v, value);
}

Ncad::ErrorStatus QnDbStreamFiler::readBoolean(int32_t* value) { return readInt32(value); }

Ncad::ErrorStatus QnDbStreamFiler::readUInt16(uint16_t* value)
{
    uint64_t v;
    Ncad::ErrorStatus es = getUnsigned(v, UINT16_MAX);
    return store(es, v, value);
}

Ncad::ErrorStatus QnDbStreamFiler::readUInt32(uint32_t* value)
{
    uint64_t v;
    Ncad::ErrorStatus es = getUnsigned(v, UINT32_MAX);
    return store(es, v, value);
}

Ncad::ErrorStatus QnDbStreamFiler::readUInt64(uint64_t* value)
{
    uint64_t v;
    Ncad::ErrorStatus es = getUnsigned(v, UINT64_MAX);
    return store(es, v, value);
}

Ncad::ErrorStatus QnDbStreamFiler::readUInt8(uint8_t* value)
{
    uint64_t v;
    Ncad::ErrorStatus es = getUnsigned(v, UINT8_MAX);
    return store(es, v, value);
}

// Accepts any number from 0 to 255 and takes nonzero as true, so 2 gives true, while 256 fails and
// gives false.
Ncad::ErrorStatus QnDbStreamFiler::readBool(bool* value)
{
    uint64_t v;
    Ncad::ErrorStatus es = getUnsigned(v, UINT8_MAX);
    if (value)
        *value = v != 0;
    return es;
}

Ncad::ErrorStatus QnDbStreamFiler::readDouble(double* value)
{
    std::string t;
    double v = 0.0;
    if (getToken(t, true) == Ncad::eOk) {
        const char* b = t.data();
        if (*b == '+')
            ++b;
        auto r = std::from_chars(b, t.data() + t.size(), v);
        if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
            // from_chars may have stored the part it could read, such as 1 for the token 1e, so v
            // is cleared again before it reaches the caller.
            v = 0.0;
            fail(Ncad::eInvalidInput);
        }
    }
    if (value)
        *value = v;
    return m_status;
}

Ncad::ErrorStatus QnDbStreamFiler::writeString(const wchar_t* value)
{
    // The characters written are those the count was taken from: a value
    // that is not a Unicode character becomes U+FFFD (one unit), as in the
    // binary filers, so a reader counting units stays in step.
    std::u16string utf16 = vyplat::wideToUtf16(value ? std::wstring(value) : std::wstring());
    std::wstring text = vyplat::utf16ToWide(utf16);
    // The count is in UTF-16 units and includes a terminator that is not written out. The text abc
    // is counted as 4, and a single character above U+FFFF as 3.
    uint64_t units = utf16.size();
    if (writeUInt64(units + 1) != Ncad::eOk)
        return m_status;
    std::wiostream* s = m_controller->stream;
    s->write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!*s)
        return fail(Ncad::eStreamTooLarge);
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbStreamFiler::readString(std::wstring& value)
{
    value.clear();
    uint64_t count = 0;
    if (readUInt64(&count) != Ncad::eOk)
        return m_status;
    // Checked before a character is read, so a damaged count cannot make the loop collect text
    // without bound.
    if (count > kMaxStringUnits)
        return fail(Ncad::eStreamTooLarge);
    std::wiostream* s = m_controller->stream;
    const std::wint_t eof = std::char_traits<wchar_t>::eof();
    uint64_t units = 0;
    // The count includes the terminator, so count - 1 units are read. Written as units + 1, the
    // test also copes with a count of 0, where count - 1 would wrap around; 0 and 1 both give an
    // empty string.
    while (units + 1 < count) {
        std::wint_t c = s->get();
        if (c == eof) {
            value.clear();
            return fail(Ncad::eStreamTruncated);
        }
        value.push_back(static_cast<wchar_t>(c));
        // Where wchar_t has 32 bits, one character above U+FFFF stands for two units, as the
        // writer counted it; where it has 16 bits, each half arrives as its own character and
        // counts one.
        units += (static_cast<uint32_t>(c) > 0xFFFF) ? 2 : 1;
    }
    return Ncad::eOk;
}

Ncad::ErrorStatus QnDbStreamFiler::readString(wchar_t* buffer, size_t capacity)
{
    std::wstring text;
    Ncad::ErrorStatus es = readString(text);
    const bool whole = vyfiler::storeInBuffer(text, buffer, capacity);
    // Text that does not fit fails the filer, but only after a good read, so that an earlier read
    // error is not replaced.
    return es == Ncad::eOk && !whole ? fail(Ncad::eStreamTooLarge) : es;
}

Ncad::ErrorStatus QnDbStreamFiler::readString(wchar_t* buffer)
{
    return QnDbFiler::readString(buffer);
}

Ncad::ErrorStatus QnDbStreamFiler::readString(wchar_t**) { return Ncad::eOk; }

Ncad::ErrorStatus QnDbStreamFiler::writestring(const char* value)
{
    uint64_t n = value ? std::strlen(value) : 0;
    return writeUInt64(n + 1);
}

Ncad::ErrorStatus QnDbStreamFiler::readstring(std::string& value)
{
    value.clear();
    uint64_t count = 0;
    return readUInt64(&count);
}

Ncad::ErrorStatus QnDbStreamFiler::readstring(char* buffer, size_t capacity)
{
    uint64_t count = 0;
    Ncad::ErrorStatus es = readUInt64(&count);
    if (buffer && capacity > 0)
        buffer[0] = 0;
    return es;
}

Ncad::ErrorStatus QnDbStreamFiler::readstring(char* buffer)
{
    return readstring(buffer, buffer ? kMaxUnboundedStringUnits : 0);
}

Ncad::ErrorStatus QnDbStreamFiler::readstring(char**) { return Ncad::eOk; }

// Not carried by the text form.
Ncad::ErrorStatus QnDbStreamFiler::readChar(wchar_t*) { return m_status; }
Ncad::ErrorStatus QnDbStreamFiler::writeChar(wchar_t) { return Ncad::eOk; }
Ncad::ErrorStatus QnDbStreamFiler::readchar(char*) { return m_status; }
Ncad::ErrorStatus QnDbStreamFiler::writechar(char) { return Ncad::eOk; }
Ncad::ErrorStatus QnDbStreamFiler::readBytes(void*, uint32_t) { return m_status; }
Ncad::ErrorStatus QnDbStreamFiler::writeBytes(const void*, uint32_t) { return Ncad::eOk; }
Ncad::ErrorStatus QnDbStreamFiler::readVector3d(QnGeVector*) { return m_status; }
Ncad::ErrorStatus QnDbStreamFiler::writeVector3d(const QnGeVector&) { return Ncad::eOk; }

Ncad::ErrorStatus QnDbStreamFiler::seek(int32_t offset, int origin)
{
    // Moves the controller's FILE and not the wide stream that the text methods use. A missing
    // FILE or a bad origin is returned without calling fail, so the filer's status does not
    // change.
    FILE* f = m_controller->file;
    if (!f || origin < 0 || origin > 2)
        return Ncad::eInvalidInput;
    static const int whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return std::fseek(f, offset, whence[origin]) == 0 ? Ncad::eOk : Ncad::eInvalidInput;
}

int32_t QnDbStreamFiler::tell() const
{
    FILE* f = m_controller->file;
    if (!f)
        return -1;
    long pos = std::ftell(f);
    // long can be wider than 32 bits; a position past INT32_MAX, about 2 GiB, gives -1 rather than
    // a wrapped number.
    if (pos < 0 || pos > INT32_MAX)
        return -1;
    return static_cast<int32_t>(pos);
}
