#pragma once
// The part of the IFC schemas the import reads: the entity hierarchy below
// IfcProduct (both schema generations merged, in schema order) and the
// attributes the import asks for by name.
#include <string>
#include <vector>

namespace orvista::ifc {

struct SchemaEntity {
    const char* name;                    // upper case
    const char* parent;                  // null at the top
    std::vector<const char*> attributes; // its own, after the parent's
};

const std::vector<SchemaEntity>& SchemaEntities();
// The index of the attribute `name` of `entity` (inherited ones too); -1
// when the entity or the attribute is unknown.
int AttributeIndex(const std::string& entity, const char* name);
// The parent entity's name ("" at the top or for an unknown entity).
const std::string& ParentEntity(const std::string& entity);

} // namespace orvista::ifc
