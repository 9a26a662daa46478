#pragma once
// Reading a JSON text that a file or a record brought: the reader's nesting
// is bounded and its exceptions end here, so a hostile text answers false
// like any other malformed one. Header-only: only code that links jsoncpp
// includes it.
#include <exception>
#include <memory>
#include <string>

#include <json/reader.h>
#include <json/value.h>

namespace vyplat {

// Arrays and objects may nest this deep; the program's files nest a few
// levels. jsoncpp reads recursively and throws past its limit.
constexpr int kJsonNestingLimit = 256;

struct JsonReadOptions {
    bool allowComments = true;
    bool collectComments = false;
};

// Parses UTF-8 text (decodeJsonText gives it) into root; false, with the
// reader's message in errors when asked, when it is no JSON or nests deeper
// than kJsonNestingLimit. Never throws.
inline bool parseJsonText(const std::string& utf8, Json::Value& root,
                          const JsonReadOptions& options = {}, std::string* errors = nullptr)
{
    try {
        Json::CharReaderBuilder builder;
        builder["allowComments"] = options.allowComments;
        builder["collectComments"] = options.collectComments;
        builder["stackLimit"] = kJsonNestingLimit;
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        std::string message;
        const bool ok = reader->parse(utf8.data(), utf8.data() + utf8.size(), &root, &message);
        if (errors)
            *errors = message;
        return ok;
    } catch (const std::exception& e) {
        if (errors)
            *errors = e.what();
        return false;
    }
}

} // namespace vyplat
