/*
 * Keeps a JSON tree of type codes in memory. Reading a file or text replaces the whole tree,
 * lookups and edits walk it by a path of member keys, and changes reach the disk only through
 * save. The lookups by path share one walk, which yields pointers into the tree itself, so such a
 * pointer does not outlive a reload or the removal of its node. Keys and names are UTF-8 in
 * memory, while save writes GBK.
 */
#include "orvista/TypeCodeCatalogue.h"

#include "vyplat/JsonText.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <memory>
#include <sstream>

namespace orvista {

namespace {

const char* const kId = "ID";
const char* const kName = "名称";
const char* const kOperator = "IsOperator";
const char* const kMaterial = "材质";

// How deep the values of a document nest (a scalar is 0).
int nesting(const Json::Value& v, int limit)
{
    // {"a":{"b":1}} gives 2, and an empty object gives 0. The limit only ends the scan of siblings
    // early, so a result above it means too deep, not an exact depth; the recursion itself goes as
    // deep as the reader let the document nest.
    if (!v.isObject() && !v.isArray())
        return 0;
    int deepest = 0;
    for (const Json::Value& member : v) {
        deepest = std::max(deepest, nesting(member, limit - 1) + 1);
        if (deepest > limit)
            break;
    }
    return deepest;
}

std::string ansiBytes(const std::string& utf8)
{
    return vyplat::wideToAnsi(vyplat::utf8ToWide(utf8));
}

} // namespace

TypeCodeCatalogue::Status TypeCodeCatalogue::load(const std::wstring& path)
{
    // Emptied first, so after a failed load the catalogue is empty and does not show the previous
    // file.
    m_root = Json::Value(Json::objectValue);
    const vyplat::PathKind kind = vyplat::pathKind(path);
    if (kind == vyplat::PathKind::None)
        return Status::Missing;
    std::string bytes;
    if (kind != vyplat::PathKind::File || !vyplat::readFileBytes(path, bytes, false))
        return Status::Unreadable;
    return loadText(bytes);
}

TypeCodeCatalogue::Status TypeCodeCatalogue::loadText(const std::string& bytes)
{
    m_root = Json::Value(Json::objectValue);
    std::string text;
    if (!vyplat::decodeJsonText(bytes, text))
        return Status::Malformed;
    Json::CharReaderBuilder builder;
    // Comments are collected here so that save can write them back.
    builder["collectComments"] = true;
    builder["allowComments"] = true;
    // The reader's own recursion stops well before the stack would.
    builder["stackLimit"] = kMaxNesting + 8;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // The reader throws when the stack limit is passed.
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const std::exception&) {
        parsed = false;
    }
    // The stack limit leaves some slack, so this check enforces the exact depth. The root must be
    // an object because the lookups call find on it.
    if (!parsed || !root.isObject() || nesting(root, kMaxNesting) > kMaxNesting)
        return Status::Malformed;
    m_root.swap(root);
    return Status::Ok;
}

TypeCodeCatalogue::Status TypeCodeCatalogue::save(const std::wstring& path) const
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    builder["commentStyle"] = "All";
    std::ostringstream out;
    const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(m_root, &out);
    out << '\n';
    std::string gbk;
    // The whole text is built and converted before the file is touched; if the conversion fails,
    // nothing is written.
    if (!vyplat::utf8JsonToGbk(out.str(), gbk) || !vyplat::writeFileAtomically(path, gbk))
        return Status::WriteFailed;
    return Status::Ok;
}

const Json::Value* TypeCodeCatalogue::node(const std::vector<std::string>& path) const
{
    // An empty path answers the root. Every step must land on an object, so a path to a plain
    // member such as ID answers null.
    const Json::Value* at = &m_root;
    for (const std::string& key : path) {
        at = at->find(key.data(), key.data() + key.size());
        if (!at || !at->isObject())
            return nullptr;
    }
    return at;
}

Json::Value* TypeCodeCatalogue::node(const std::vector<std::string>& path)
{
    return const_cast<Json::Value*>(static_cast<const TypeCodeCatalogue*>(this)->node(path));
}

std::vector<std::string> TypeCodeCatalogue::childKeys(const std::vector<std::string>& path) const
{
    // Sorts in descending order of the ANSI bytes, with the UTF-8 key deciding ties: A, B, a come
    // out as a, B, A. Members that are no objects are left out.
    std::vector<std::pair<std::string, std::string>> keyed;
    if (const Json::Value* at = node(path))
        for (auto it = at->begin(); it != at->end(); ++it)
            if (it->isObject())
                keyed.emplace_back(ansiBytes(it.name()), it.name());
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    std::vector<std::string> keys;
    keys.reserve(keyed.size());
    for (auto& k : keyed)
        keys.push_back(std::move(k.second));
    return keys;
}

bool TypeCodeCatalogue::isOperator(const Json::Value& node)
{
    // 10 is the length of "IsOperator". Only a JSON true counts, not 1 or "true".
    const Json::Value* flag = node.isObject() ? node.find(kOperator, kOperator + 10) : nullptr;
    return flag && flag->isBool() && flag->asBool();
}

std::string TypeCodeCatalogue::label(const std::vector<std::string>& path) const
{
    const Json::Value* at = node(path);
    if (!at || path.empty())
        return std::string();
    const Json::Value* name = at->find(kName, kName + std::char_traits<char>::length(kName));
    // On the first two levels a text name is enough; from the third on the node must also be an
    // operator, otherwise its key is shown.
    const bool named = name && name->isString() && (path.size() < 3 || isOperator(*at));
    return named ? name->asString() : path.back();
}

std::string TypeCodeCatalogue::addNode(const std::vector<std::string>& parentPath,
                                       bool withMaterial)
{
    Json::Value* parent = node(parentPath);
    if (!parent)
        return std::string();
    // The new key doubles as the ID, and the caller appends it to the parent's path to reach the
    // node.
    const std::string key = vyplat::wideToUtf8(vyplat::newGuidText());
    Json::Value added(Json::objectValue);
    added[kId] = key;
    added[kName] = "默认名称";
    added[kOperator] = true;
    if (withMaterial)
        added[kMaterial] = "";
    (*parent)[key] = added;
    return key;
}

bool TypeCodeCatalogue::removeNode(const std::vector<std::string>& path)
{
    // The root cannot be removed, and the check also keeps end() - 1 below valid.
    if (path.empty() || !node(path))
        return false;
    Json::Value* parent = node(std::vector<std::string>(path.begin(), path.end() - 1));
    return parent && parent->removeMember(path.back().data(),
                                          path.back().data() + path.back().size(), nullptr);
}

bool TypeCodeCatalogue::rename(const std::vector<std::string>& path, const std::string& name)
{
    // Only the name changes; key and ID stay, so paths to the node still hold.
    Json::Value* at = path.empty() ? nullptr : node(path);
    if (!at || !isOperator(*at))
        return false;
    (*at)[kName] = name;
    return true;
}

bool TypeCodeCatalogue::findById(const std::string& id, Json::Value& out) const
{
    // Looks at the third level only and compares the ID member, not the key. The first match is
    // copied; without one, out is unchanged.
    for (const Json::Value& top : m_root) {
        if (!top.isObject())
            continue;
        for (const Json::Value& second : top) {
            if (!second.isObject())
                continue;
            for (const Json::Value& third : second) {
                if (!third.isObject())
                    continue;
                const Json::Value* value = third.find(kId, kId + 2);
                if (value && value->isString() && value->asString() == id) {
                    out = third;
                    return true;
                }
            }
        }
    }
    return false;
}

std::wstring TypeCodeCataloguePath(const std::wstring& appFolder)
{
    std::wstring path = appFolder;
    if (!path.empty() && path.back() != L'/')
        path += L'/';
    return path + L"Config/Property/QnStandardProperty.json";
}

} // namespace orvista
