#include "ViewPointRecord.h"

#include "RecordXml.h"
#include "ViewPointXml.h"

#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iterator>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using viewpoints::formatXmlDouble;
using viewpoints::formatXmlInt;
using viewpoints::parseXmlDouble;
using viewpoints::parseXmlInt;

// How a field element holds its value: an integer, a double, a double read
// through the integer parse (only its whole part comes back), or a point or
// vector in x, y and z.
enum class Kind { Int, Double, WholeDouble, Xyz };

struct Field {
    const char* key;
    Kind kind;
};

// The field elements of a view record in template order.
constexpr Field kFields[23] = {
    {"Pers", Kind::Int},       {"Fd", Kind::Double},        {"Nd", Kind::Double},
    {"Td", Kind::WholeDouble}, {"Roff", Kind::WholeDouble}, {"Uoff", Kind::WholeDouble},
    {"Hext", Kind::Double},    {"Vext", Kind::Double},      {"Org", Kind::Xyz},
    {"Vdir", Kind::Xyz},       {"Udir", Kind::Xyz},         {"Rdir", Kind::Xyz},
    {"Scale", Kind::Double},   {"Crpatv", Kind::Int},       {"Crpvbl", Kind::Int},
    {"Crpmin", Kind::Xyz},     {"Crpmax", Kind::Xyz},       {"Secmin", Kind::Xyz},
    {"Secmax", Kind::Xyz},     {"Secorg", Kind::Xyz},       {"Secxdir", Kind::Xyz},
    {"Secydir", Kind::Xyz},    {"Seczdir", Kind::Xyz}};
// Scale's place in kFields.
constexpr size_t kScaleField = 12;
static_assert(kFields[kScaleField].key[0] == 'S' && kFields[kScaleField].key[1] == 'c');

// Where each field of kFields lives in a record: an int, or one double
// (x, y and z for points and vectors).
struct Slot {
    int* i;
    double* d[3];
};

Slot intSlot(int& v) { return {&v, {nullptr, nullptr, nullptr}}; }
Slot doubleSlot(double& v) { return {nullptr, {&v, nullptr, nullptr}}; }
template <class Xyz> Slot xyzSlot(Xyz& p) { return {nullptr, {&p.x, &p.y, &p.z}}; }

std::array<Slot, 23> slotsOf(ViewPointRecord& r)
{
    return {{intSlot(r.Pers),     doubleSlot(r.Fd),   doubleSlot(r.Nd),   doubleSlot(r.Td),
             doubleSlot(r.Roff),  doubleSlot(r.Uoff), doubleSlot(r.Hext), doubleSlot(r.Vext),
             xyzSlot(r.Org),      xyzSlot(r.Vdir),    xyzSlot(r.Udir),    xyzSlot(r.Rdir),
             doubleSlot(r.Scale), intSlot(r.Crpatv),  intSlot(r.Crpvbl),  xyzSlot(r.Crpmin),
             xyzSlot(r.Crpmax),   xyzSlot(r.Secmin),  xyzSlot(r.Secmax),  xyzSlot(r.Secorg),
             xyzSlot(r.Secxdir),  xyzSlot(r.Secydir), xyzSlot(r.Seczdir)}};
}

const char* const kXyz[3] = {"x", "y", "z"};

// Whether two names are the same; names are a few characters long, too few
// for a library call to pay.
inline bool sameName(const char* a, const char* b)
{
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// The index in kFields of a field element's name, looked for at `hint`
// first (elements usually stand in template order); -1 for another name.
int fieldIndex(const char* name, size_t hint)
{
    if (hint < std::size(kFields) && sameName(kFields[hint].key, name))
        return static_cast<int>(hint);
    for (size_t k = 0; k < std::size(kFields); ++k)
        if (sameName(kFields[k].key, name))
            return static_cast<int>(k);
    return -1;
}

// Calls visit(index, element) for the first element of each field key among
// the view element's children, in document order.
template <class Node, class Visit> void forEachField(Node view, Visit visit)
{
    bool seen[std::size(kFields)] = {};
    size_t hint = 0;
    for (Node element = view.first_child(); element; element = element.next_sibling()) {
        if (element.type() != pugi::node_element)
            continue;
        const int k = fieldIndex(element.name(), hint);
        if (k < 0 || seen[k])
            continue;
        seen[k] = true;
        hint = static_cast<size_t>(k) + 1;
        visit(static_cast<size_t>(k), element);
    }
}

std::wstring buildTemplate()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                       "<view name = \"\" id = \"\" parentid = \"\" type = \"0\">";
    for (const Field& f : kFields) {
        text += "<";
        text += f.key;
        const std::string key = f.key;
        if (f.kind == Kind::Xyz) {
            for (const char* axis : kXyz)
                text += std::string(" ") + axis + " = \"0.0000000000\"";
        } else if (key == "Scale") {
            // The template's Scale carries its 1.0 under the name Vext.
            text += " Vext = \"1.0000000000\"";
        } else if (f.kind == Kind::Double) {
            text += " value = \"0.0000000000\"";
        } else {
            text += " value = \"0\"";
        }
        text += "/>";
    }
    text += "</view>";
    return vyplat::utf8ToWide(text);
}

std::wstring wideOf(const pugi::char_t* text) { return viewpoints::toWide(text); }

void setAttribute(pugi::xml_node node, const char* name, const std::string& value)
{
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value.c_str());
}

} // namespace

namespace {

const std::wstring& templateText()
{
    static const std::wstring text = buildTemplate();
    return text;
}

} // namespace

const wchar_t* ViewPointRecord::Template() { return templateText().c_str(); }

ViewPointRecord::ViewPointRecord()
    : id(vyplat::newGuidText()),
      name(L"default"),
      xml(templateText())
{
}

ViewPointRecord::ViewPointRecord(const std::wstring& viewXml) : ViewPointRecord()
{
    if (!viewXml.empty())
        FromXml(viewXml);
}

namespace {

// The most a thread keeps of the buffer that view records are parsed in.
constexpr size_t kKeptBuffer = 64 * 1024;

} // namespace

namespace {

// A fixed text of a record held in a block of whole eight-character
// chunks, which the writer copies whole.
struct Piece {
    static constexpr size_t kRoom = 40;
    wchar_t text[kRoom] = {};
    size_t size = 0;

    Piece() = default;
    explicit Piece(const std::wstring& t) : size(std::min(t.size(), kRoom))
    {
        std::copy(t.begin(), t.begin() + static_cast<ptrdiff_t>(size), text);
    }
};

// Writes a record's text through a pointer into scratch storage sized for
// the longest text beforehand, then hands it out as one string: no length
// check per character.
class WideWriter {
public:
    explicit WideWriter(size_t most)
    {
        thread_local std::vector<wchar_t> scratch;
        if (scratch.size() < most + kSlack)
            scratch.resize(most + kSlack);
        begin_ = p_ = scratch.data();
    }
    void ascii(const char* text, size_t n)
    {
        for (size_t i = 0; i < n; ++i)
            *p_++ = static_cast<unsigned char>(text[i]);
    }
    template <size_t N> void literal(const wchar_t (&text)[N]) { wide(text, N - 1); }
    // A piece in whole chunks of eight: up to seven characters more are
    // written past it, into the slack, and written over next.
    void piece(const Piece& piece)
    {
        for (size_t i = 0; i < piece.size; i += 8)
            std::memcpy(p_ + i, piece.text + i, 8 * sizeof(wchar_t));
        p_ += piece.size;
    }
    void wide(const wchar_t* text, size_t n)
    {
        std::memcpy(p_, text, n * sizeof(wchar_t));
        p_ += n;
    }
    // Up to 32 characters are written from p_, into the slack at the end.
    void number(double value) { p_ += formatXmlDouble(value, p_); }
    void number(int value)
    {
        char buffer[16];
        ascii(buffer, static_cast<size_t>(std::to_chars(buffer, buffer + 16, value).ptr - buffer));
    }
    // Attribute text escaped as the DOM prints it.
    void escaped(const std::wstring& text) { p_ = viewpoints::writeEscapedAttribute(p_, text); }
    std::wstring text() const { return std::wstring(begin_, p_); }

private:
    // Room past the longest text for a piece's last chunk and what a
    // number writes past its end.
    static constexpr size_t kSlack = 32;
    wchar_t* begin_;
    wchar_t* p_;
};

// The longest text a number of the record takes ("-2.2250738585072E-308").
constexpr size_t kLongestNumber = 24;
// The fixed text of the record around its names and numbers, with room.
constexpr size_t kRecordFrame = 1024;

// The fixed texts of a filled template around its identity.
constexpr wchar_t kHead[] = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><view name=\"";
constexpr wchar_t kIdAttribute[] = L"\" id=\"";
constexpr wchar_t kParentAttribute[] = L"\" parentid=\"";
constexpr wchar_t kTypeAttribute[] = L"\" type=\"";
constexpr wchar_t kViewOpened[] = L"\">";
constexpr wchar_t kViewClosed[] = L"</view>";

// The fixed text of each field element of a filled template, around its
// numbers: before the first, between them and after the last.
struct FieldTexts {
    Piece before;
    Piece between[2]; // of x, y and z
    Piece after;
};

const std::array<FieldTexts, 23>& fieldTexts()
{
    static const std::array<FieldTexts, 23> texts = [] {
        std::array<FieldTexts, 23> t;
        for (size_t k = 0; k < t.size(); ++k) {
            const std::wstring key = viewpoints::toWide(kFields[k].key);
            if (kFields[k].kind == Kind::Xyz) {
                t[k].before = Piece(L"<" + key + L" x=\"");
                t[k].between[0] = Piece(L"\" y=\"");
                t[k].between[1] = Piece(L"\" z=\"");
            } else if (k == kScaleField) {
                t[k].before = Piece(L"<" + key + L" Vext=\"1.0000000000\" value=\"");
            } else {
                t[k].before = Piece(L"<" + key + L" value=\"");
            }
            t[k].after = Piece(L"\"/>");
        }
        return t;
    }();
    return texts;
}

// The template filled with the record's values, written as the DOM would
// print it (the record's xml is the template): the same text without parsing
// the template for every record.
std::wstring filledTemplate(const ViewPointRecord& r)
{
    WideWriter out(kRecordFrame + 69 * kLongestNumber +
                   viewpoints::kLongestEscape * (r.name.size() + r.id.size() + r.parentid.size()));
    out.literal(kHead);
    out.escaped(r.name);
    out.literal(kIdAttribute);
    out.escaped(r.id);
    out.literal(kParentAttribute);
    out.escaped(r.parentid);
    out.literal(kTypeAttribute);
    out.number(r.type);
    out.literal(kViewOpened);
    const std::array<Slot, 23> slots = slotsOf(const_cast<ViewPointRecord&>(r));
    const std::array<FieldTexts, 23>& texts = fieldTexts();
    for (size_t k = 0; k < slots.size(); ++k) {
        const Slot& s = slots[k];
        const FieldTexts& t = texts[k];
        out.piece(t.before);
        if (kFields[k].kind == Kind::Xyz) {
            out.number(*s.d[0]);
            out.piece(t.between[0]);
            out.number(*s.d[1]);
            out.piece(t.between[1]);
            out.number(*s.d[2]);
        } else if (kFields[k].kind == Kind::Int) {
            out.number(*s.i);
        } else {
            out.number(*s.d[0]);
        }
        out.piece(t.after);
    }
    out.literal(kViewClosed);
    return out.text();
}

} // namespace

std::wstring ViewPointRecord::ToXml() const
{
    if (xml == templateText())
        return filledTemplate(*this);
    pugi::xml_document doc;
    if (!viewpoints::loadXml(doc, xml))
        return xml;
    pugi::xml_node view = doc.child("view");
    if (!view)
        return xml;
    setAttribute(view, "name", viewpoints::toUtf8(name));
    setAttribute(view, "id", viewpoints::toUtf8(id));
    setAttribute(view, "parentid", viewpoints::toUtf8(parentid));
    setAttribute(view, "type", formatXmlInt(type));
    // The slots are only read here.
    const std::array<Slot, 23> slots = slotsOf(const_cast<ViewPointRecord&>(*this));
    forEachField(view, [&](size_t k, pugi::xml_node element) {
        const Slot& s = slots[k];
        if (kFields[k].kind == Kind::Xyz) {
            for (int axis = 0; axis < 3; ++axis)
                setAttribute(element, kXyz[axis], formatXmlDouble(*s.d[axis]));
        } else if (kFields[k].kind == Kind::Int) {
            setAttribute(element, "value", formatXmlInt(*s.i));
        } else {
            setAttribute(element, "value", formatXmlDouble(*s.d[0]));
        }
    });
    return viewpoints::saveXml(doc);
}

namespace viewpoints {

void readViewRecordThroughDom(const std::wstring& text, ViewPointRecord& r)
{
    // The text is parsed in place in a buffer this thread keeps; one that
    // grew for a very long text is let go after it.
    thread_local std::string buffer;
    struct Release {
        ~Release()
        {
            if (buffer.capacity() > kKeptBuffer)
                std::string().swap(buffer);
        }
    } release;
    pugi::xml_document doc;
    if (!viewpoints::loadXml(doc, text, buffer))
        return;
    const pugi::xml_node view = doc.child("view");
    if (!view)
        return;
    if (const pugi::xml_attribute a = view.attribute("name"))
        r.name = wideOf(a.value());
    if (const pugi::xml_attribute a = view.attribute("id"))
        r.id = wideOf(a.value());
    if (const pugi::xml_attribute a = view.attribute("parentid"))
        r.parentid = wideOf(a.value());
    if (const pugi::xml_attribute a = view.attribute("type"))
        r.type = parseXmlInt(a.value());
    const std::array<Slot, 23> slots = slotsOf(r);
    forEachField(view, [&](size_t k, pugi::xml_node element) {
        const Field& f = kFields[k];
        const Slot& s = slots[k];
        if (f.kind == Kind::Xyz) {
            // The first x, y and z attributes.
            bool seen[3] = {};
            for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
                const char* n = a.name();
                const int axis = n[0] >= 'x' && n[0] <= 'z' && n[1] == 0 ? n[0] - 'x' : -1;
                if (axis >= 0 && !seen[axis]) {
                    seen[axis] = true;
                    *s.d[axis] = parseXmlDouble(a.value());
                }
            }
            return;
        }
        const pugi::xml_attribute a = element.attribute("value");
        if (!a)
            return;
        switch (f.kind) {
        case Kind::Int:
            *s.i = parseXmlInt(a.value());
            break;
        case Kind::WholeDouble:
            *s.d[0] = parseXmlInt(a.value());
            break;
        default:
            *s.d[0] = parseXmlDouble(a.value());
            break;
        }
    });
}

} // namespace viewpoints

namespace {

// Reads a text in the form filledTemplate writes, piece by piece; every
// step answers false at the first character out of that form.
class WrittenFormReader {
public:
    explicit WrittenFormReader(const std::wstring& text)
        : p_(text.data()),
          end_(text.data() + text.size())
    {
    }

    bool literal(const wchar_t* text, size_t n)
    {
        if (static_cast<size_t>(end_ - p_) < n)
            return false;
#if defined(__SSE2__)
        // Four characters at a time, the last four of a longer text
        // overlapping those before.
        if (n >= 4) {
            for (size_t i = 0; i + 4 <= n; i += 4)
                if (!sameFour(p_ + i, text + i))
                    return false;
            if (n % 4 != 0 && !sameFour(p_ + n - 4, text + n - 4))
                return false;
            p_ += n;
            return true;
        }
#endif
        for (size_t i = 0; i < n; ++i)
            if (p_[i] != text[i])
                return false;
        p_ += n;
        return true;
    }
    template <size_t N> bool literal(const wchar_t (&text)[N]) { return literal(text, N - 1); }
    bool piece(const Piece& piece) { return literal(piece.text, piece.size); }

    // An attribute text up to its closing quote (which the next fixed text
    // starts with), when the DOM would read it
    // as it stands: no entity, markup or control character, and only
    // characters of the basic plane that are neither surrogates nor
    // noncharacters (any other text is left to the DOM).
    bool text(const wchar_t*& begin, size_t& size)
    {
        begin = p_;
        for (; p_ != end_; ++p_) {
            const uint32_t c = static_cast<uint32_t>(*p_);
            if (c == '"') {
                size = static_cast<size_t>(p_ - begin);
                return true;
            }
            if (c < 0x20 || c == '&' || c == '<' || (c >= 0xD800 && c <= 0xDFFF) || c >= 0xFFFE)
                return false;
        }
        return false;
    }

    // A number's attribute text up to its closing quote, likewise, narrowed into
    // `out` (kNumberRoom characters with its NUL): printable ASCII only,
    // without blanks.
    static constexpr size_t kNumberRoom = 64;
    bool number(char* out)
    {
        size_t n = 0;
#if defined(__SSE2__)
        // Four characters at a time while they are all plain; the first one
        // that is not must be the closing quote.
        static_assert(sizeof(wchar_t) == 4);
        while (end_ - p_ >= 4 && n + 4 < kNumberRoom) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p_));
            const __m128i printable = _mm_and_si128(_mm_cmpgt_epi32(v, _mm_set1_epi32(0x20)),
                                                    _mm_cmplt_epi32(v, _mm_set1_epi32(0x7F)));
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(v, _mm_set1_epi32('&')),
                                          _mm_cmpeq_epi32(v, _mm_set1_epi32('<'))),
                             _mm_cmpeq_epi32(v, _mm_set1_epi32('"')));
            const int plain = _mm_movemask_epi8(_mm_andnot_si128(special, printable));
            // Plain characters are below 0x7F, which the saturating packs keep.
            const __m128i narrow = _mm_packs_epi32(v, v);
            const int four = _mm_cvtsi128_si32(_mm_packus_epi16(narrow, narrow));
            std::memcpy(out + n, &four, 4);
            if (plain == 0xFFFF) {
                p_ += 4;
                n += 4;
                continue;
            }
            const int first = __builtin_ctz(static_cast<unsigned>(~plain)) / 4;
            p_ += first;
            n += static_cast<size_t>(first);
            if (*p_ != '"')
                return false;
            out[n] = 0;
            return true;
        }
#endif
        for (; n + 1 < kNumberRoom && p_ != end_; ++n, ++p_) {
            const uint32_t c = static_cast<uint32_t>(*p_);
            if (c == '"') {
                out[n] = 0;
                return true;
            }
            if (c <= 0x20 || c > 0x7E || c == '&' || c == '<')
                return false;
            out[n] = static_cast<char>(c);
        }
        return false;
    }

    // A number's attribute text read as a double or an integer: a lone
    // zero, which most of a record's numbers are, directly; any other text
    // narrowed into `buffer` (kNumberRoom characters) and parsed.
    bool decimal(double& value, char* buffer) { return parsed(value, buffer, parseXmlDouble); }
    bool integer(int& value, char* buffer) { return parsed(value, buffer, parseXmlInt); }

    bool atEnd() const { return p_ == end_; }

private:
    template <class T> bool parsed(T& value, char* buffer, T (*parse)(const char*))
    {
        if (zero()) {
            value = T(0);
            return true;
        }
        if (!number(buffer))
            return false;
        value = parse(buffer);
        return true;
    }
    // "0" up to the closing quote, which is left for the next fixed text.
    bool zero()
    {
        if (end_ - p_ < 2 || p_[0] != L'0' || p_[1] != L'"')
            return false;
        ++p_;
        return true;
    }
#if defined(__SSE2__)
    static bool sameFour(const wchar_t* a, const wchar_t* b)
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
        return _mm_movemask_epi8(_mm_cmpeq_epi32(x, y)) == 0xFFFF;
    }
#endif

    const wchar_t* p_;
    const wchar_t* end_;
};

} // namespace

namespace viewpoints {

bool readWrittenViewRecord(const std::wstring& text, ViewPointRecord& r)
{
    WrittenFormReader in(text);
    const wchar_t* name = nullptr;
    const wchar_t* id = nullptr;
    const wchar_t* parentid = nullptr;
    size_t nameSize = 0, idSize = 0, parentidSize = 0;
    char number[WrittenFormReader::kNumberRoom];
    if (!in.literal(kHead) || !in.text(name, nameSize) || !in.literal(kIdAttribute) ||
        !in.text(id, idSize) || !in.literal(kParentAttribute) || !in.text(parentid, parentidSize) ||
        !in.literal(kTypeAttribute))
        return false;
    int type = 0;
    if (!in.integer(type, number) || !in.literal(kViewOpened))
        return false;
    // The values are read whole before any field changes.
    double values[std::size(kFields)][3];
    int whole[std::size(kFields)];
    const std::array<FieldTexts, 23>& texts = fieldTexts();
    for (size_t k = 0; k < std::size(kFields); ++k) {
        const FieldTexts& t = texts[k];
        if (!in.piece(t.before))
            return false;
        switch (kFields[k].kind) {
        case Kind::Int:
            if (!in.integer(whole[k], number))
                return false;
            break;
        case Kind::WholeDouble: {
            int value = 0;
            if (!in.integer(value, number))
                return false;
            values[k][0] = value;
            break;
        }
        case Kind::Double:
            if (!in.decimal(values[k][0], number))
                return false;
            break;
        case Kind::Xyz:
            for (int axis = 0; axis < 3; ++axis)
                if ((axis > 0 && !in.piece(t.between[axis - 1])) ||
                    !in.decimal(values[k][axis], number))
                    return false;
            break;
        }
        if (!in.piece(t.after))
            return false;
    }
    if (!in.literal(kViewClosed) || !in.atEnd())
        return false;
    r.name.assign(name, nameSize);
    r.id.assign(id, idSize);
    r.parentid.assign(parentid, parentidSize);
    r.type = type;
    const std::array<Slot, 23> slots = slotsOf(r);
    for (size_t k = 0; k < std::size(kFields); ++k) {
        const Slot& s = slots[k];
        if (kFields[k].kind == Kind::Int) {
            *s.i = whole[k];
        } else {
            const int axes = kFields[k].kind == Kind::Xyz ? 3 : 1;
            for (int axis = 0; axis < axes; ++axis)
                *s.d[axis] = values[k][axis];
        }
    }
    return true;
}

} // namespace viewpoints

void ViewPointRecord::FromXml(const std::wstring& text)
{
    // Records mostly read back what a record wrote: that form is read
    // directly, any other text through the DOM.
    if (!viewpoints::readWrittenViewRecord(text, *this))
        viewpoints::readViewRecordThroughDom(text, *this);
}
