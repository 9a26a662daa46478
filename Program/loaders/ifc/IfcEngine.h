#pragma once
// What the IFC import asks of an IFC engine: open a file and name its
// schema, walk instances, attributes and inverse relations by the schema's
// names, and triangulate a product's body with every triangle range tagged
// by the representation item that made it. The import is written against
// this class alone; CreateStepEngine gives the engine of this program.
#include "StepFile.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvista::ifc {

using Instance = uint32_t; // an instance's #number; 0: none

// Triangles that one representation item made: a range of the product's
// triangle list, with the ranges of the items inside it (a mapped item's
// mapped representation, the shells of a surface model).
struct GeometryRange {
    Instance item = 0;
    uint32_t first = 0, count = 0; // triangles
    std::vector<GeometryRange> children;
};

// A product's body, placed in the model's coordinates less the engine's
// vertex offset.
struct ProductGeometry {
    std::vector<double> points; // x, y, z per vertex
    std::vector<std::array<uint32_t, 3>> triangles;
    std::vector<GeometryRange> items; // top-level body items, in order
    void clear()
    {
        points.clear();
        triangles.clear();
        items.clear();
    }
};

// The schemas the engine knows.
enum class IfcSchema { None, Ifc2x3, Ifc4, Ifc4x };

// The schema the FILE_SCHEMA text names: the first rule whose text begins
// the name (case-sensitive); no text at all is read as IFC2X3; None when no
// rule matches.
IfcSchema SchemaForFileSchema(const std::string& fileSchema, bool present);
// The schema's file name ("IFC2X3_TC1.exp", "IFC4_ADD2.exp", "IFC4X1.exp").
const char* SchemaFileName(IfcSchema schema);

class IfcEngine {
public:
    virtual ~IfcEngine() = default;

    // ---- model -----------------------------------------------------------------
    // Opens the file (path in the file system's encoding); false with the
    // reason when it cannot be read or is no exchange file.
    virtual bool open(const std::string& fsPath, std::string& error) = 0;
    virtual bool openText(std::string text, std::string& error) = 0;
    // The header's FILE_SCHEMA; `present` false when the header names none.
    virtual std::string fileSchema(bool& present) const = 0;
    // Reads the data with the schema (after open); false when the schema is
    // None.
    virtual bool useSchema(IfcSchema schema) = 0;
    virtual void close() = 0;

    // ---- schema and data ---------------------------------------------------------
    // The upper-case entity names of the schema below `entity`, in schema
    // order (direct subtypes only).
    virtual std::vector<std::string> subtypes(const std::string& entity) const = 0;
    // Instances of exactly that entity, in file order.
    virtual const std::vector<Instance>& extent(const std::string& entity) const = 0;
    virtual const std::string& entityName(Instance instance) const = 0;
    // Whether the instance is of the entity or one of its subtypes.
    virtual bool isKindOf(Instance instance, const std::string& entity) const = 0;
    // An attribute by the schema's name; null when absent ($) or unknown.
    // The value stays valid until cleanMemory.
    virtual const StepValue* attribute(Instance instance, const char* name) = 0;
    // An inverse attribute ("IsDecomposedBy", "ContainsElements",
    // "StyledByItem", "HasAssociations", "HasRepresentation", "HasOpenings"):
    // the relations that name the instance, in file order.
    virtual const std::vector<Instance>& inverse(Instance instance, const char* name) const = 0;

    // ---- geometry ------------------------------------------------------------------
    // How many segments a full circle gets for the next products.
    virtual void setCircleSegments(int segments) = 0;
    // Added to every vertex delivered from now on.
    virtual void setVertexOffset(double x, double y, double z) = 0;
    // The translation of the product's placement in the model (no offset).
    virtual bool placementTranslation(Instance product, double out[3]) = 0;
    // The product's body triangles; false when it has none.
    virtual bool calculateProduct(Instance product, ProductGeometry& out) = 0;
    // Frees what the engine keeps of the last product: every attribute value
    // answered so far.
    virtual void cleanMemory() = 0;
    // Where the engine tells what it left out (a subtraction that failed).
    virtual void setLog(std::function<void(const std::string&)> log) = 0;
};

std::unique_ptr<IfcEngine> CreateStepEngine();

// Whether a representation makes a product's body: its identifier is
// "Body", "Mesh" or "Facetation" and its type is absent or other than
// "BoundingBox".
bool IsBodyRepresentation(IfcEngine& engine, Instance representation);
// The product's body representations, in order.
std::vector<Instance> BodyRepresentations(IfcEngine& engine, Instance product);

// Helpers over an attribute value.
// The instances of a list (or the one of a reference).
std::vector<Instance> Instances(const StepValue* value);
Instance Ref(const StepValue* value);
// A text attribute as wide text ("" when absent).
std::wstring WideText(const StepValue* value);
bool Number(const StepValue* value, double& out);

} // namespace orvista::ifc
