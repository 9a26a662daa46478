#include "ViewPointRecord.h"

#include "RecordXml.h"

#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <array>
#include <cstring>
#include <iterator>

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

// The index in kFields of a field element's name, looked for at `hint`
// first (elements usually stand in template order); -1 for another name.
int fieldIndex(const char* name, size_t hint)
{
    if (hint < std::size(kFields) && std::strcmp(kFields[hint].key, name) == 0)
        return static_cast<int>(hint);
    for (size_t k = 0; k < std::size(kFields); ++k)
        if (std::strcmp(kFields[k].key, name) == 0)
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

void ViewPointRecord::FromXml(const std::wstring& text)
{
    pugi::xml_document doc;
    if (!viewpoints::loadXml(doc, text))
        return;
    const pugi::xml_node view = doc.child("view");
    if (!view)
        return;
    if (const pugi::xml_attribute a = view.attribute("name"))
        name = wideOf(a.value());
    if (const pugi::xml_attribute a = view.attribute("id"))
        id = wideOf(a.value());
    if (const pugi::xml_attribute a = view.attribute("parentid"))
        parentid = wideOf(a.value());
    if (const pugi::xml_attribute a = view.attribute("type"))
        type = parseXmlInt(a.value());
    const std::array<Slot, 23> slots = slotsOf(*this);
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

namespace {

void appendAscii(std::wstring& out, const char* text)
{
    while (*text)
        out += static_cast<wchar_t>(*text++);
}

void appendDouble(std::wstring& out, double value)
{
    char buffer[32];
    const size_t n = formatXmlDouble(value, buffer);
    for (size_t i = 0; i < n; ++i)
        out += static_cast<wchar_t>(buffer[i]);
}

// The template filled with the record's values, written as the DOM would
// print it (the record's xml is the template): the same text without parsing
// the template for every record.
std::wstring filledTemplate(const ViewPointRecord& r)
{
    using viewpoints::appendEscapedAttribute;
    std::wstring out;
    out.reserve(1400 + r.name.size() + r.id.size() + r.parentid.size());
    out += L"<?xml version=\"1.0\" encoding=\"utf-8\"?><view name=\"";
    appendEscapedAttribute(out, r.name);
    out += L"\" id=\"";
    appendEscapedAttribute(out, r.id);
    out += L"\" parentid=\"";
    appendEscapedAttribute(out, r.parentid);
    out += L"\" type=\"";
    appendAscii(out, formatXmlInt(r.type).c_str());
    out += L"\">";
    const std::array<Slot, 23> slots = slotsOf(const_cast<ViewPointRecord&>(r));
    for (size_t k = 0; k < slots.size(); ++k) {
        const Field& f = kFields[k];
        const Slot& s = slots[k];
        out += L'<';
        appendAscii(out, f.key);
        if (f.kind == Kind::Xyz) {
            for (int axis = 0; axis < 3; ++axis) {
                out += L' ';
                appendAscii(out, kXyz[axis]);
                out += L"=\"";
                appendDouble(out, *s.d[axis]);
                out += L'"';
            }
        } else {
            if (std::strcmp(f.key, "Scale") == 0)
                out += L" Vext=\"1.0000000000\"";
            out += L" value=\"";
            if (f.kind == Kind::Int)
                appendAscii(out, formatXmlInt(*s.i).c_str());
            else
                appendDouble(out, *s.d[0]);
            out += L'"';
        }
        out += L"/>";
    }
    out += L"</view>";
    return out;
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
