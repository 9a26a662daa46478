// The JSON attribute columns: one JSON object per text.
#include <rapidjson/document.h>

#include <map>
#include <string>

#include "GeoModelDb.h"
#include "vyplat/Text.h"

namespace {

// Parses the text as one JSON value; false when it does not parse or its
// root is no object.
bool parseObject(const CString& text, rapidjson::Document& doc)
{
    if (text.IsEmpty())
        return false;
    const std::string utf8 = vyplat::wideToUtf8(text.GetString());
    // Iterative parsing: deep nesting cannot exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(utf8.data(), utf8.size());
    // A text such as [1] parses but is refused here, because MemberBegin in the callers may only
    // be used on an object.
    return !doc.HasParseError() && doc.IsObject();
}

// Linear search by exact, case-sensitive UTF-8 name; of duplicate names the first wins. The
// pointer leads into doc, so it must not outlive it. Null when no member matches.
const rapidjson::Value* member(const rapidjson::Document& doc, const CString& key)
{
    const std::string name = vyplat::wideToUtf8(key.GetString());
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        if (it->name.GetStringLength() == name.size() &&
            name.compare(0, name.size(), it->name.GetString(), it->name.GetStringLength()) == 0)
            return &it->value;
    }
    return nullptr;
}

// The value must be a JSON string: callers check IsString first or pass a member name, which is
// always one.
CString wide(const rapidjson::Value& v)
{
    return CString(vyplat::utf8ToWide(std::string(v.GetString(), v.GetStringLength())));
}

} // namespace

// Only a JSON integer that fits an int counts: 255 is taken, 255.0 and "255" are not. On failure
// out is -1, which a stored -1 gives too, so only the result tells them apart.
bool JsonAttrGetColor(int& out, const CString& text)
{
    out = -1;
    rapidjson::Document doc;
    if (!parseObject(text, doc))
        return false;
    const rapidjson::Value* v = member(doc, L"ATTR_COLOR");
    if (!v || !v->IsInt())
        return false;
    out = v->GetInt();
    return true;
}

// Integers and reals both pass, but a quoted "12.5" fails and leaves out at 0.0.
bool JsonAttrGetNumber(double& out, const CString& text, const CString& key)
{
    out = 0.0;
    if (text.IsEmpty() || key.IsEmpty())
        return false;
    rapidjson::Document doc;
    if (!parseObject(text, doc))
        return false;
    const rapidjson::Value* v = member(doc, key);
    if (!v || !v->IsNumber())
        return false;
    out = v->GetDouble();
    return true;
}

// Numbers are not turned into text: {"a":5} fails for key a, while {"a":""} succeeds with an empty
// string.
bool JsonAttrGetString(CString& out, const CString& text, const CString& key)
{
    out = CString();
    if (text.IsEmpty() || key.IsEmpty())
        return false;
    rapidjson::Document doc;
    if (!parseObject(text, doc))
        return false;
    const rapidjson::Value* v = member(doc, key);
    if (!v || !v->IsString())
        return false;
    out = wide(*v);
    return true;
}

// Both lists stay parallel, duplicates included: {"a":"1","b":2,"a":"3"} gives names a, b, a and
// values "1", "", "1". Text that is no object leaves both empty.
void JsonAttrGetMembers(const CString& text, std::vector<CString>& names,
                        std::vector<CString>& values)
{
    names.clear();
    values.clear();
    rapidjson::Document doc;
    if (!parseObject(text, doc))
        return;
    // Every name takes the value of the first member of that name.
    std::map<std::string, CString> first;
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it) {
        const std::string key(it->name.GetString(), it->name.GetStringLength());
        names.push_back(wide(it->name));
        // A non-string first value still claims its name as empty, so a later string duplicate
        // cannot replace it.
        if (first.find(key) == first.end())
            first.emplace(key, it->value.IsString() ? wide(it->value) : CString());
    }
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it)
        values.push_back(first[std::string(it->name.GetString(), it->name.GetStringLength())]);
}
