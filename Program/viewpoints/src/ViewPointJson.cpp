// The two JSON texts of a viewpoint in a published package: narrow text in
// the ANSI code page as the JSON library writes it (bytes of 0x80 and above
// unescaped), brought back to wide text without its final line break.
#include "ViewPointRecord.h"

#include <vyplat/Text.h>

#include <json/json.h>

#include <cstdio>
#include <cwctype>
#include <iterator>

namespace {

Json::Value xyz(double x, double y, double z)
{
    Json::Value a(Json::arrayValue);
    a[0] = x;
    a[1] = y;
    a[2] = z;
    return a;
}

Json::Value xyz(const QnGePoint& p) { return xyz(p.x, p.y, p.z); }
Json::Value xyz(const QnGeVector& v) { return xyz(v.x, v.y, v.z); }

Json::Value zeroXyz()
{
    Json::Value o(Json::objectValue);
    o["x"] = 0;
    o["y"] = 0;
    o["z"] = 0;
    return o;
}

// A string as JSON text: the double quote, the backslash and control
// characters escaped, every other byte (0x80 and above too) as it is.
void writeString(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
                out += code;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

bool isContainer(const Json::Value& v) { return (v.isArray() || v.isObject()) && !v.empty(); }

// An array that holds no containers goes on one line.
bool isFlatArray(const Json::Value& v)
{
    if (!v.isArray())
        return false;
    for (const Json::Value& item : v)
        if (isContainer(item))
            return false;
    return true;
}

// The styled text of the package's JSON files: tab indentation, one object
// member a line with " : " after its key, members in the byte order of
// their keys, an array of plain values on one line, doubles to 17
// significant digits with ".0" on whole ones.
void writeStyled(std::string& out, const Json::Value& v, int depth)
{
    const auto newLine = [&out](int indent) {
        out += '\n';
        out.append(static_cast<size_t>(indent), '\t');
    };
    switch (v.type()) {
    case Json::nullValue:
        out += "null";
        break;
    case Json::intValue:
        out += Json::valueToString(v.asLargestInt());
        break;
    case Json::uintValue:
        out += Json::valueToString(v.asLargestUInt());
        break;
    case Json::realValue:
        out += Json::valueToString(v.asDouble(), 17);
        break;
    case Json::booleanValue:
        out += v.asBool() ? "true" : "false";
        break;
    case Json::stringValue:
        writeString(out, v.asString());
        break;
    case Json::arrayValue: {
        if (v.empty()) {
            out += "[]";
            break;
        }
        if (isFlatArray(v)) {
            out += "[ ";
            for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
                if (i)
                    out += ", ";
                writeStyled(out, v[i], depth + 1);
            }
            out += " ]";
            break;
        }
        out += '[';
        for (Json::ArrayIndex i = 0; i < v.size(); ++i) {
            newLine(depth + 1);
            writeStyled(out, v[i], depth + 1);
            if (i + 1 < v.size())
                out += ',';
        }
        newLine(depth);
        out += ']';
        break;
    }
    case Json::objectValue: {
        if (v.empty()) {
            out += "{}";
            break;
        }
        out += '{';
        for (auto it = v.begin(); it != v.end(); ++it) {
            newLine(depth + 1);
            writeString(out, it.name());
            out += " : ";
            // A nested object or a long array starts on a line of its own.
            if (isContainer(*it) && !isFlatArray(*it))
                newLine(depth + 1);
            writeStyled(out, *it, depth + 1);
            if (std::next(it) != v.end())
                out += ',';
        }
        newLine(depth);
        out += '}';
        break;
    }
    }
}

// The styled text, read back from the code page; trailing white space (the
// final line break) trimmed.
std::wstring styledText(const Json::Value& value)
{
    std::string text;
    writeStyled(text, value, 0);
    text += '\n';
    std::wstring wide = vyplat::ansiToWide(text);
    while (!wide.empty() && std::iswspace(static_cast<wint_t>(wide.back())))
        wide.pop_back();
    return wide;
}

} // namespace

std::wstring ViewPointRecord::ToJson() const
{
    Json::Value v(Json::objectValue);
    v["ID"] = vyplat::wideToAnsi(id);
    v["Name"] = vyplat::wideToAnsi(name);
    v["Pers"] = Pers;
    v["Fd"] = Fd;
    v["Nd"] = Nd;
    v["Td"] = Td;
    v["Roff"] = Roff;
    v["Uoff"] = Uoff;
    v["Hext"] = Hext;
    v["Vext"] = Vext;
    v["Org"] = xyz(Org);
    v["Vdir"] = xyz(Vdir);
    v["Udir"] = xyz(Udir);
    v["Rdir"] = xyz(Rdir);
    v["scale"] = Scale;
    v["Crpatv"] = Crpatv;
    v["Crpvbl"] = Crpvbl;
    v["Crpmin"] = xyz(Crpmin);
    v["Crpmax"] = xyz(Crpmax);
    v["Secmin"] = xyz(Secmin);
    v["Secmax"] = xyz(Secmax);
    v["Secorg"] = xyz(Secorg);
    v["Secxdir"] = xyz(Secxdir);
    v["Secydir"] = xyz(Secydir);
    v["Seczdir"] = xyz(Seczdir);
    return styledText(v);
}

std::wstring ViewPointRecord::ToOverrideJson() const
{
    Json::Value v(Json::objectValue);
    Json::Value position(Json::objectValue);
    position["x"] = Org.x;
    position["y"] = Org.y;
    position["z"] = Org.z;
    v["cameraPosition"] = position;
    Json::Value rotation(Json::objectValue);
    rotation["_x"] = 0;
    rotation["_y"] = 0;
    rotation["_z"] = 0;
    rotation["_order"] = "XYZ";
    v["cameraRotation"] = rotation;
    v["controlPostion"] = zeroXyz(); // the package viewers' spelling
    v["selectedElements"] = "";
    v["hiddenElements"] = "";
    v["isolatedElements"] = "";
    v["commentsPosition"] = zeroXyz();
    v["commentsDescription"] = "";
    v["commentsid"] = "";
    return styledText(v);
}
