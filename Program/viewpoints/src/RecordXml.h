#pragma once
// What the viewpoint and roam records share in their XML forms: parsing a
// record's text through the DOM, writing the document back as one line, and
// the number texts of their attributes.
#include <pugixml.hpp>

#include <string>

namespace viewpoints {

// Parses wide text into the document; false when it is no XML. The
// declaration is kept, whatever its encoding text says (the text is already
// decoded).
bool loadXml(pugi::xml_document& doc, const std::wstring& text);
// The same, parsing the text in place in the buffer, which must outlive the
// document's use.
bool loadXml(pugi::xml_document& doc, const std::wstring& text, std::string& buffer);
// The document as one line of text, its declaration first.
std::wstring saveXml(const pugi::xml_document& doc);

// A double as decimal text of at most 15 significant digits, trailing zeros
// dropped, in exponent form ("1.5E+20", "2.5E-07") below 1e-4 and from 1e15
// on; C locale.
std::string formatXmlDouble(double value);
// The same into a buffer of at least 32 characters; answers the length.
size_t formatXmlDouble(double value, char* buffer);
// The same as wide characters at out, which has room for 32: characters
// past the length it answers may be written, up to 32 in all.
size_t formatXmlDouble(double value, wchar_t* out);
std::string formatXmlInt(int value);

// The integer parse: leading white space, an optional sign and decimal
// digits, stopping at the first other character; 0 without digits, clamped
// to the int range.
int parseXmlInt(const char* text);
// The decimal parse: leading white space, then a decimal number with an
// optional exponent read as far as it goes; 0.0 without a number.
double parseXmlDouble(const char* text);

// Attribute text as the DOM prints it: & < and the double quote as entities
// (and > with escapeGreater), control characters as "&#NN;" (two digits);
// the text ends at a NUL.
void appendEscapedAttribute(std::wstring& out, const std::wstring& text,
                            bool escapeGreater = false);
// The same written at out, which has room for kLongestEscape characters per
// character of the text; answers the end of what it wrote.
wchar_t* writeEscapedAttribute(wchar_t* out, const std::wstring& text, bool escapeGreater = false);
// The most characters one character of an attribute text becomes ("&quot;").
constexpr size_t kLongestEscape = 6;

// UTF-8 and back, plain ASCII without a detour.
std::string toUtf8(const std::wstring& text);
void toUtf8(const std::wstring& text, std::string& out);
std::wstring toWide(const char* text);

} // namespace viewpoints
