// Arbitrary bytes as a material catalogue file: decoded to UTF-8 (or
// refused), parsed by jsoncpp, every member's name split into its parts,
// and the written form (GBK with escapes for what GBK lacks) read back to
// the same values.
#include "fuzz_support.h"

#include <json/json.h>

#include <algorithm>
#include <memory>

#include "MaterialCatalogue.h"
#include "vyplat/JsonText.h"
#include "vyplat/Text.h"

using vyfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string utf8 = "unchanged";
    if (!vyplat::decodeJsonText(bytes, utf8)) {
        check(utf8 == "unchanged");
        return 0;
    }
    check(vyplat::isValidUtf8(utf8));
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["stackLimit"] = 200;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(utf8.data(), utf8.data() + utf8.size(), &root, &errors) || !root.isObject())
        return 0;
    for (const Json::Value& m : root) {
        if (!m.isObject() || !m["名称"].isString())
            continue;
        Matterel::MaterialNameParts parts;
        if (Matterel::SplitMaterialName(vyplat::utf8ToWide(m["名称"].asString()), parts))
            check(!parts.category.empty() || !parts.subcategory.empty() || !parts.display.empty());
    }
    // The written form reads back to the same values.
    Json::StreamWriterBuilder writer;
    writer["emitUTF8"] = true;
    const std::string text = Json::writeString(writer, root);
    std::string gbk, back;
    check(vyplat::utf8JsonToGbk(text, gbk));
    if (!vyplat::decodeJsonText(gbk, back))
        return 0; // GBK bytes that happen to be no text in any reading
    Json::Value again;
    // GBK bytes that also read as UTF-8 are taken as UTF-8: only ASCII, or
    // text that is no UTF-8, reads back for sure.
    const bool ascii = std::all_of(gbk.begin(), gbk.end(), [](char c) { return (c & 0x80) == 0; });
    if (ascii || !vyplat::isValidUtf8(gbk)) {
        check(reader->parse(back.data(), back.data() + back.size(), &again, &errors));
        check(again == root);
    }
    return 0;
}
