#pragma once
// Result-buffer chains inside the library: the node comparison and the filed
// form of a chain's nodes, shared by extended-data records and the extended
// data an object keeps per application.
//
// Filed form of one node: its code (Int16), then for the known codes
//   5003  the value as Int32 (sign-extended)
//   5005  the announced length (UInt32, terminator included), then the text
//         (String)
//   5009  three Doubles
//   5010  Int32
// and nothing more for any other code.
#include <cstdint>

struct resbuf;
class QnDbFiler;

namespace vyrb {

// True when the nodes have the same code and, for the known codes, the same
// value (texts compared as wide strings, two null texts equal); nodes of
// other codes compare by code alone.
bool sameNode(const resbuf* a, const resbuf* b);

// A new wide text equal to text (null for null, or when memory runs out),
// allocated with new wchar_t[] as a text node owns it.
wchar_t* duplicateText(const wchar_t* text);

// Files every node of chain, in order, in the form above. The node count is
// the caller's to file.
// A text announces its length in UTF-16 units plus one, as the String that
// follows files it.
void writeNodes(QnDbFiler* filer, const resbuf* chain);

// Reads a chain of count (> 0) nodes filed by writeNodes. The count is
// checked first against the data left (every node takes at least its code).
// The announced text length is advisory: a text is read whole into a buffer
// of its own size. Answers the chain, owned by the caller, or null with the
// filer's status set when the chain could not be read whole; nothing read is
// then kept.
resbuf* readNodes(QnDbFiler* filer, int16_t count);

} // namespace vyrb
