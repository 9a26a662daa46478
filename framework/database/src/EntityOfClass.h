#pragma once
// Making an entity from a class name read from a file.
class QnDbEntity;

namespace orv {

// The object the ClassDictionary creates under the name, as an entity; null
// (and nothing kept) for an unregistered class or one that makes no entity.
QnDbEntity* newEntityOf(const wchar_t* className);

} // namespace orv
