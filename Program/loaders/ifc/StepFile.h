#pragma once
// A reader of ISO 10303-21 exchange files (the text form IFC files take).
// Opening reads the header and indexes every instance by its #number with
// its entity name and where its arguments stand; the arguments of an
// instance are parsed when first asked for and kept until the caller gives
// them back (after each product), so that a big file's values are never
// all held at once.
#include <cstdint>
#include <cstring>
#include <deque>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvista::ifc {

struct StepValue;

// A value's text, held by the file that parsed it: NUL-terminated, its
// length stored just before its first byte. Compares with and converts to
// std::string; empty for values without text.
class StepText {
public:
    StepText() : m_p(kEmpty + sizeof(uint32_t)) {}
    // `p` points after a 32-bit length and before the text's NUL.
    explicit StepText(const char* p) : m_p(p) {}

    size_t size() const
    {
        uint32_t n;
        std::memcpy(&n, m_p - sizeof n, sizeof n);
        return n;
    }
    size_t length() const { return size(); }
    bool empty() const { return size() == 0; }
    const char* data() const { return m_p; }
    const char* c_str() const { return m_p; }
    const char* begin() const { return m_p; }
    const char* end() const { return m_p + size(); }
    char operator[](size_t i) const { return m_p[i]; }
    std::string_view view() const { return std::string_view(m_p, size()); }
    std::string str() const { return std::string(m_p, size()); }
    operator std::string() const { return str(); }
    // As std::string's (substr past the end answers "", never throws).
    size_t find(std::string_view what, size_t from = 0) const { return view().find(what, from); }
    size_t find(char c, size_t from = 0) const { return view().find(c, from); }
    int compare(std::string_view other) const { return view().compare(other); }
    std::string substr(size_t from, size_t count = std::string::npos) const
    {
        const std::string_view v = view();
        return from < v.size() ? std::string(v.substr(from, count)) : std::string();
    }

    friend bool operator==(const StepText& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(std::string_view a, const StepText& b) { return a == b.view(); }
    friend bool operator!=(const StepText& a, std::string_view b) { return a.view() != b; }
    friend bool operator!=(std::string_view a, const StepText& b) { return a != b.view(); }
    friend bool operator==(const StepText& a, const StepText& b) { return a.view() == b.view(); }
    friend bool operator!=(const StepText& a, const StepText& b) { return a.view() != b.view(); }

private:
    static const char kEmpty[sizeof(uint32_t) + 1];
    const char* m_p;
};
std::ostream& operator<<(std::ostream& out, const StepText& text);

// A list's values, held by the file that parsed them; the count stands in
// the eight bytes before the first value.
class StepList {
public:
    StepList();
    explicit StepList(const StepValue* p) : m_p(p) {}

    size_t size() const
    {
        uint32_t n;
        std::memcpy(&n, reinterpret_cast<const char*>(m_p) - 8, sizeof n);
        return n;
    }
    bool empty() const { return size() == 0; }
    const StepValue* data() const { return m_p; }
    const StepValue* begin() const { return m_p; }
    inline const StepValue* end() const;
    inline const StepValue& operator[](size_t i) const;

    inline const StepValue& front() const;
    inline const StepValue& back() const;

private:
    const StepValue* m_p;
};

// One argument value: 32 bytes, whose lists and texts stand in the file's
// store of parsed values.
struct StepValue {
    enum Kind : uint8_t { Null, Derived, Integer, Real, String, Enum, Ref, List, Typed };
    Kind kind = Null;
    uint32_t ref = 0;  // Ref: the instance number
    double number = 0; // Integer and Real
    StepText text;     // String (UTF-8, escapes decoded), Enum, Typed: the type name
    StepList list;     // List; Typed: its one value

    bool isNull() const { return kind == Null || kind == Derived; }
    bool isNumber() const { return kind == Integer || kind == Real; }
    // A typed value's inner value, any other value itself.
    const StepValue& plain() const { return kind == Typed && !list.empty() ? list.front() : *this; }
};

const StepValue* StepList::end() const { return m_p + size(); }
const StepValue& StepList::operator[](size_t i) const { return m_p[i]; }
const StepValue& StepList::front() const { return m_p[0]; }
const StepValue& StepList::back() const { return m_p[size() - 1]; }

// Where parsed values live: blocks taken in order from large chunks, all
// given back at once.
class StepStore {
public:
    // `count` values (fewer than 2^32) after their count; the values are
    // copied in.
    StepList list(const StepValue* values, size_t count);
    StepText text(std::string_view text);
    // Gives every block back; one chunk is kept for the next blocks.
    void clear();
    // Gives back the memory too.
    void release();

private:
    char* take(size_t bytes);
    std::vector<std::unique_ptr<char[]>> m_chunks;
    char* m_at = nullptr;
    size_t m_left = 0;
};

// Texts that many values share (the names of typed values and
// enumerations), each kept once for as long as the file is open.
class StepNames {
public:
    StepText intern(std::string_view name);
    void clear();

private:
    StepStore m_store;
    std::unordered_map<std::string_view, StepText> m_texts; // views into m_store
};

class StepFile {
public:
    // False with the reason when the file cannot be read or is no exchange
    // file (no "ISO-10303-21;" at its head, or no DATA section).
    bool open(const std::string& fsPath, std::string& error);
    // The same on text held in memory (tests, tools).
    bool openText(std::string text, std::string& error);

    // The first FILE_SCHEMA name of the header; "" when absent.
    const std::string& fileSchema() const { return m_schema; }

    // Instances in file order.
    const std::vector<uint32_t>& instances() const { return m_order; }
    bool exists(uint32_t id) const { return find(id) != nullptr; }
    // The upper-case entity name ("" for an unknown number).
    const std::string& typeName(uint32_t id) const;
    // A number for the entity name, the same for every instance of it (0
    // for an unknown number and for complex instances).
    uint32_t typeId(uint32_t id) const;
    // The instance's arguments; null for an unknown number or arguments
    // that do not parse (nesting deeper than 100 levels among them). They
    // are parsed when first asked for and kept until releaseArguments.
    const StepList* arguments(uint32_t id);
    // One argument; null when absent.
    const StepValue* argument(uint32_t id, size_t index);
    // Gives back every parsed argument: the values that arguments and
    // argument answered before are no longer valid.
    void releaseArguments();

private:
    struct Entry {
        uint64_t begin = 0;  // the text after the opening parenthesis
        uint64_t length = 0; // to the closing parenthesis
        StepList args;       // valid when parsed
        uint32_t type = 0;   // into m_typeNames
        bool parsed = false;
        bool failed = false;
    };
    bool index(std::string& error);
    uint32_t internType(std::string_view upperName);
    const Entry* find(uint32_t id) const;
    Entry* find(uint32_t id) { return const_cast<Entry*>(std::as_const(*this).find(id)); }

    std::string m_text;
    std::string m_schema;
    std::deque<std::string> m_typeNames; // never moved: m_typeIds views them
    std::unordered_map<std::string_view, uint32_t> m_typeIds;
    std::vector<Entry> m_entries;  // in file order
    std::vector<uint32_t> m_slots; // #number -> entry + 1, when the numbers are dense
    std::unordered_map<uint32_t, uint32_t> m_sparse; // #number -> entry, otherwise
    std::vector<uint32_t> m_order;
    std::vector<uint32_t> m_parsed; // entries with arguments in m_store
    StepStore m_store;
    StepNames m_names;
    std::vector<StepValue> m_stack; // the parser's values of open lists
};

// Decodes a string's escapes (''/\\, \X\hh, \X2\...\X0\, \X4\...\X0\, \S\c)
// to UTF-8.
std::string DecodeStepString(const std::string& raw);

} // namespace orvista::ifc
