#pragma once
// JSON texts as the program's files hold them: in GBK (code page 936), in
// UTF-8 or, marked by a byte-order mark, in UTF-16. A file's bytes are turned
// into UTF-8 first and then handed to the JSON reader, so every text the
// reader gives out is Unicode whatever the file's encoding.
#include <string>

#include "vyplat/Export.h"

namespace vyplat {

enum class JsonTextEncoding { Utf8, Utf8Bom, Utf16le, Utf16be, Gbk };

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
VYPLAT_API bool isValidUtf8(const std::string& bytes);

// The file's bytes as UTF-8, without a byte-order mark. A mark names the
// encoding (UTF-8, UTF-16LE, UTF-16BE); without one, well-formed UTF-8 is
// taken as it stands and anything else is read as GBK. False, with `utf8`
// untouched, when the bytes are not well-formed in the encoding chosen
// (a cut double-byte character, a lone surrogate, an odd UTF-16 length).
VYPLAT_API bool decodeJsonText(const std::string& bytes, std::string& utf8,
                               JsonTextEncoding* encoding = nullptr);

// The bytes of one code point decoded from a "\u" escape, in the form the
// older readers of these files gave them: UTF-8, except that the ideographs
// U+4E00-U+9FA5 and U+F900-U+FA2D give their two GBK bytes (empty when GBK
// has no such character); above U+10FFFF, empty. Never touches the process
// locale.
VYPLAT_API std::string CodePointToText(unsigned codePoint);

// UTF-8 text as GBK in which every character GBK cannot hold is written as
// its JSON escape ("\uXXXX", a surrogate pair above U+FFFF). Meant for the
// written form of a JSON text, whose non-ASCII characters all sit inside
// strings, so the text reads back to the same values. False on malformed
// UTF-8.
VYPLAT_API bool utf8JsonToGbk(const std::string& utf8, std::string& gbk);

} // namespace vyplat
