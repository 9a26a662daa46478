#pragma once
// Shared inside the host framework: the lock that keeps the document
// worker from meeting a document (or its graphics objects) while the UI
// thread releases it.
#include <mutex>

class VyApImpDocument;

namespace orv {

// Held by a document worker while it looks the current document up and asks
// its device for a frame, and by the UI thread while it releases a
// document's graphics objects or deletes a document. Never held while a
// document's worker is joined.
std::recursive_mutex& workerDocumentLockRecursive();

// The current document as a framework document, for threads other than the
// UI thread (read under a short lock of its own).
VyApImpDocument* currentImpDocumentShared();

// Whether the current document's lock mode is 4 (graphics stopped).
bool currentDocumentFrozen();

} // namespace orv

// Places the current document's view for a standard direction (0 left ...
// 9 right-back) over the visible model entities; false when there is no
// view or nothing visible.
bool vyPlaceStandardView(int view);
