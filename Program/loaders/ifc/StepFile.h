#pragma once
// A reader of ISO 10303-21 exchange files (the text form IFC files take).
// Opening reads the header and indexes every instance by its #number with
// its entity name and where its arguments stand; the arguments of an
// instance are parsed when first asked for and kept.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvista::ifc {

struct StepValue {
    enum Kind : uint8_t { Null, Derived, Integer, Real, String, Enum, Ref, List, Typed };
    Kind kind = Null;
    double number = 0;           // Integer and Real
    uint32_t ref = 0;            // Ref: the instance number
    std::string text;            // String (UTF-8, escapes decoded), Enum, Typed: the type name
    std::vector<StepValue> list; // List; Typed: its one value

    bool isNull() const { return kind == Null || kind == Derived; }
    bool isNumber() const { return kind == Integer || kind == Real; }
    // A typed value's inner value, any other value itself.
    const StepValue& plain() const { return kind == Typed && !list.empty() ? list.front() : *this; }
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
    bool exists(uint32_t id) const { return m_index.count(id) != 0; }
    // The upper-case entity name ("" for an unknown number).
    const std::string& typeName(uint32_t id) const;
    // The instance's arguments; null for an unknown number or arguments
    // that do not parse (nesting deeper than 100 levels among them).
    const std::vector<StepValue>* arguments(uint32_t id);
    // One argument; null when absent.
    const StepValue* argument(uint32_t id, size_t index);

private:
    struct Entry {
        uint32_t type = 0;  // into m_typeNames
        uint64_t begin = 0; // the text after the opening parenthesis
        uint64_t end = 0;   // the closing parenthesis
        std::unique_ptr<std::vector<StepValue>> args;
        bool failed = false;
    };
    bool index(std::string& error);
    uint32_t internType(const std::string& name);

    std::string m_text;
    std::string m_schema;
    std::vector<std::string> m_typeNames;
    std::unordered_map<std::string, uint32_t> m_typeIds;
    std::unordered_map<uint32_t, Entry> m_index;
    std::vector<uint32_t> m_order;
};

// Parses one argument list ("a,b,(c,d)" without the outer parentheses);
// false when it is malformed or its lists and typed values nest deeper than
// 100 levels. Exposed for the tests.
bool ParseStepArguments(const char* begin, const char* end, std::vector<StepValue>& out);
// Decodes a string's escapes (''/\\, \X\hh, \X2\...\X0\, \X4\...\X0\, \S\c)
// to UTF-8.
std::string DecodeStepString(const std::string& raw);

} // namespace orvista::ifc
