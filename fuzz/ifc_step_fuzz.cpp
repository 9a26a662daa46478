// Arbitrary bytes as an IFC exchange file: opened (or refused with a
// reason), every instance's arguments parsed (within the reader's nesting
// bound), then the engine's view of the same text: its schema, the extents
// and attributes the import asks for, the inverse relations, the products'
// placements and their bodies.
#include "fuzz_support.h"

#include <string>
#include <vector>

#include "IfcEngine.h"
#include "StepFile.h"

using vyfuzz::check;
using namespace orvista::ifc;

namespace {

// The depth of a parsed value: lists and typed values count one level each.
int depthOf(const StepValue& v)
{
    int deepest = 0;
    for (const StepValue& item : v.list)
        deepest = std::max(deepest, depthOf(item));
    return deepest + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    StepFile file;
    std::string error;
    if (!file.openText(text, error)) {
        check(!error.empty());
        return 0;
    }
    std::vector<size_t> counts; // of each instance's arguments; npos: they do not parse
    for (uint32_t id : file.instances()) {
        check(file.exists(id));
        if (const StepList* args = file.arguments(id)) {
            check(file.arguments(id) == args); // parsed once and kept
            for (const StepValue& v : *args) {
                check(depthOf(v) <= 100);
                check(&v.plain() == &v || v.kind == StepValue::Typed);
            }
            counts.push_back(args->size());
        } else {
            check(file.argument(id, 0) == nullptr);
            counts.push_back(std::string::npos);
        }
    }
    // Given back, the arguments parse again to as many values.
    file.releaseArguments();
    for (size_t k = 0; k < counts.size(); ++k) {
        const StepList* args = file.arguments(file.instances()[k]);
        check((args ? args->size() : std::string::npos) == counts[k]);
    }

    std::unique_ptr<IfcEngine> engine = CreateStepEngine();
    check(engine->openText(text, error));
    bool present = false;
    const std::string schemaName = engine->fileSchema(present);
    check(present == !schemaName.empty());
    IfcSchema schema = SchemaForFileSchema(schemaName, present);
    if (schema == IfcSchema::None) {
        check(!engine->useSchema(schema));
        schema = IfcSchema::Ifc4;
    }
    check(engine->useSchema(schema));
    for (const char* entity :
         {"IFCPROJECT", "IFCSITE", "IFCBUILDING", "IFCBUILDINGSTOREY", "IFCSPACE", "IFCWALL",
          "IFCWALLSTANDARDCASE", "IFCSLAB", "IFCBUILDINGELEMENTPROXY", "IFCOPENINGELEMENT"}) {
        for (Instance product : engine->extent(entity)) {
            check(engine->entityName(product) == entity);
            check(engine->isKindOf(product, entity));
            engine->isKindOf(product, "IFCPRODUCT");
            WideText(engine->attribute(product, "GlobalId"));
            WideText(engine->attribute(product, "Name"));
            double number = 0;
            Number(engine->attribute(product, "Elevation"), number);
            for (const char* inverse : {"IsDecomposedBy", "ContainsElements", "HasAssociations",
                                        "HasOpenings", "StyledByItem"})
                for (Instance related : engine->inverse(product, inverse))
                    check(!engine->entityName(related).empty());
            for (Instance rep : BodyRepresentations(*engine, product))
                Instances(engine->attribute(rep, "Items"));
            double at[3];
            engine->placementTranslation(product, at);
            // The body as the import asks for it: every triangle names
            // vertices the product has.
            engine->setCircleSegments(12);
            ProductGeometry geometry;
            if (engine->calculateProduct(product, geometry))
                for (const auto& t : geometry.triangles)
                    for (uint32_t k : t)
                        check(k < geometry.points.size() / 3);
            engine->cleanMemory();
        }
    }
    engine->close();
    return 0;
}
