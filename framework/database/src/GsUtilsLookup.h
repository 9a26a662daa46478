#pragma once
// The graphics utilities that carry the file-version switch of the mesh
// entity streams.
class QnGsUtils;

namespace orv {

// Those of the current document's graphics manager, else those registered
// with the working database, or null.
QnGsUtils* currentGsUtils();

// Whether a mesh entity stream carries the fields of its class: while the
// utilities' file version is 1, and always when there are no utilities (the
// stream is then read as it is written).
bool entityStreamsCarryFields();

} // namespace orv
