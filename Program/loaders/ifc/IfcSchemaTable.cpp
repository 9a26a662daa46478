/*
 * Holds a table of IFC entity types, each with its parent and the attributes it adds itself, and
 * answers two questions from it: what an entity's parent is, and at which zero-based position a
 * named attribute stands. Both queries index the same table in their own hash map, built on first
 * use and only read afterwards. A position is not stored anywhere; it is counted by walking the
 * parent links to the root and then going through the attribute lists from the root down. Names
 * are matched exactly, so entity names must be passed in upper case, as the table spells them.
 */
#include "IfcSchemaTable.h"

#include <cstring>
#include <unordered_map>

namespace orvista::ifc {

// The table is built on the first call and stays unchanged until program exit, so references and
// pointers to its entries remain valid. The lookup below relies on this by keeping addresses of
// entries.
const std::vector<SchemaEntity>& SchemaEntities()
{
    // Each row gives the name, the parent or null for a root, and only the attributes added at
    // that level; inherited ones come through the parent. The order inside a list is significant
    // because positions are counted from it: leaving out or inserting an attribute shifts those
    // after it, including the ones subtypes add. Rows themselves may stand in any order, as
    // IFCSTYLEDREPRESENTATION preceding its parent IFCSTYLEMODEL shows, since parents are resolved
    // by name later.
    static const std::vector<SchemaEntity> table = {
        {"IFCROOT", nullptr, {"GlobalId", "OwnerHistory", "Name", "Description"}},
        {"IFCOBJECTDEFINITION", "IFCROOT", {}},
        {"IFCOBJECT", "IFCOBJECTDEFINITION", {"ObjectType"}},
        {"IFCPRODUCT", "IFCOBJECT", {"ObjectPlacement", "Representation"}},
        {"IFCCONTEXT", "IFCOBJECTDEFINITION", {"ObjectType", "LongName", "Phase"}},
        {"IFCPROJECT", "IFCCONTEXT", {}},
        // Products, in schema order.
        {"IFCANNOTATION", "IFCPRODUCT", {}},
        {"IFCELEMENT", "IFCPRODUCT", {"Tag"}},
        {"IFCBUILDINGELEMENT", "IFCELEMENT", {}},
        {"IFCBEAM", "IFCBUILDINGELEMENT", {}},
        {"IFCBEAMSTANDARDCASE", "IFCBEAM", {}},
        {"IFCBUILDINGELEMENTCOMPONENT", "IFCBUILDINGELEMENT", {}},
        {"IFCBUILDINGELEMENTPROXY", "IFCBUILDINGELEMENT", {}},
        {"IFCCHIMNEY", "IFCBUILDINGELEMENT", {}},
        {"IFCCOLUMN", "IFCBUILDINGELEMENT", {}},
        {"IFCCOLUMNSTANDARDCASE", "IFCCOLUMN", {}},
        {"IFCCOVERING", "IFCBUILDINGELEMENT", {}},
        {"IFCCURTAINWALL", "IFCBUILDINGELEMENT", {}},
        {"IFCDOOR", "IFCBUILDINGELEMENT", {}},
        {"IFCDOORSTANDARDCASE", "IFCDOOR", {}},
        {"IFCFOOTING", "IFCBUILDINGELEMENT", {}},
        {"IFCMEMBER", "IFCBUILDINGELEMENT", {}},
        {"IFCMEMBERSTANDARDCASE", "IFCMEMBER", {}},
        {"IFCPILE", "IFCBUILDINGELEMENT", {}},
        {"IFCPLATE", "IFCBUILDINGELEMENT", {}},
        {"IFCPLATESTANDARDCASE", "IFCPLATE", {}},
        {"IFCRAILING", "IFCBUILDINGELEMENT", {}},
        {"IFCRAMP", "IFCBUILDINGELEMENT", {}},
        {"IFCRAMPFLIGHT", "IFCBUILDINGELEMENT", {}},
        {"IFCROOF", "IFCBUILDINGELEMENT", {}},
        {"IFCSHADINGDEVICE", "IFCBUILDINGELEMENT", {}},
        {"IFCSLAB", "IFCBUILDINGELEMENT", {}},
        {"IFCSLABELEMENTEDCASE", "IFCSLAB", {}},
        {"IFCSLABSTANDARDCASE", "IFCSLAB", {}},
        {"IFCSTAIR", "IFCBUILDINGELEMENT", {}},
        {"IFCSTAIRFLIGHT", "IFCBUILDINGELEMENT", {}},
        {"IFCWALL", "IFCBUILDINGELEMENT", {}},
        {"IFCWALLELEMENTEDCASE", "IFCWALL", {}},
        {"IFCWALLSTANDARDCASE", "IFCWALL", {}},
        {"IFCWINDOW", "IFCBUILDINGELEMENT", {}},
        {"IFCWINDOWSTANDARDCASE", "IFCWINDOW", {}},
        {"IFCBUILTELEMENT", "IFCELEMENT", {}},
        {"IFCCIVILELEMENT", "IFCELEMENT", {}},
        {"IFCDISTRIBUTIONELEMENT", "IFCELEMENT", {}},
        {"IFCDISTRIBUTIONCONTROLELEMENT", "IFCDISTRIBUTIONELEMENT", {}},
        {"IFCDISTRIBUTIONFLOWELEMENT", "IFCDISTRIBUTIONELEMENT", {}},
        {"IFCENERGYCONVERSIONDEVICE", "IFCDISTRIBUTIONFLOWELEMENT", {}},
        {"IFCFLOWCONTROLLER", "IFCDISTRIBUTIONFLOWELEMENT", {}},
        {"IFCFLOWFITTING", "IFCDISTRIBUTIONFLOWELEMENT", {}},
        {"IFCFLOWMOVINGDEVICE", "IFCDISTRIBUTIONFLOWELEMENT", {}},
        {"IFCFLOWSEGMENT", "IFCDISTRIBUTIONFLOWELEMENT", {}},
        {"IFCFLOWSTORAGEDEVICE", "IFCDISTRIBUTIONFLOWELEMENT", {}},
        {"IFCFLOWTERMINAL", "IFCDISTRIBUTIONFLOWELEMENT", {}},
        {"IFCFLOWTREATMENTDEVICE", "IFCDISTRIBUTIONFLOWELEMENT", {}},
        {"IFCELECTRICALELEMENT", "IFCELEMENT", {}},
        {"IFCELEMENTASSEMBLY", "IFCELEMENT", {}},
        {"IFCELEMENTCOMPONENT", "IFCELEMENT", {}},
        {"IFCBUILDINGELEMENTPART", "IFCELEMENTCOMPONENT", {}},
        {"IFCDISCRETEACCESSORY", "IFCELEMENTCOMPONENT", {}},
        {"IFCFASTENER", "IFCELEMENTCOMPONENT", {}},
        {"IFCMECHANICALFASTENER", "IFCELEMENTCOMPONENT", {}},
        {"IFCREINFORCINGELEMENT", "IFCELEMENTCOMPONENT", {}},
        {"IFCREINFORCINGBAR", "IFCREINFORCINGELEMENT", {}},
        {"IFCREINFORCINGMESH", "IFCREINFORCINGELEMENT", {}},
        {"IFCTENDON", "IFCREINFORCINGELEMENT", {}},
        {"IFCTENDONANCHOR", "IFCREINFORCINGELEMENT", {}},
        {"IFCVIBRATIONISOLATOR", "IFCELEMENTCOMPONENT", {}},
        {"IFCEQUIPMENTELEMENT", "IFCELEMENT", {}},
        {"IFCFEATUREELEMENT", "IFCELEMENT", {}},
        {"IFCFEATUREELEMENTADDITION", "IFCFEATUREELEMENT", {}},
        {"IFCPROJECTIONELEMENT", "IFCFEATUREELEMENTADDITION", {}},
        {"IFCFEATUREELEMENTSUBTRACTION", "IFCFEATUREELEMENT", {}},
        {"IFCOPENINGELEMENT", "IFCFEATUREELEMENTSUBTRACTION", {}},
        {"IFCOPENINGSTANDARDCASE", "IFCOPENINGELEMENT", {}},
        {"IFCVOIDINGFEATURE", "IFCFEATUREELEMENTSUBTRACTION", {}},
        {"IFCSURFACEFEATURE", "IFCFEATUREELEMENT", {}},
        {"IFCFURNISHINGELEMENT", "IFCELEMENT", {}},
        {"IFCFURNITURE", "IFCFURNISHINGELEMENT", {}},
        {"IFCSYSTEMFURNITUREELEMENT", "IFCFURNISHINGELEMENT", {}},
        {"IFCGEOGRAPHICELEMENT", "IFCELEMENT", {}},
        {"IFCTRANSPORTELEMENT", "IFCELEMENT", {}},
        {"IFCVIRTUALELEMENT", "IFCELEMENT", {}},
        {"IFCGRID", "IFCPRODUCT", {}},
        {"IFCPORT", "IFCPRODUCT", {}},
        {"IFCDISTRIBUTIONPORT", "IFCPORT", {}},
        {"IFCPROXY", "IFCPRODUCT", {}},
        {"IFCSPATIALELEMENT", "IFCPRODUCT", {"LongName"}},
        {"IFCSPATIALSTRUCTUREELEMENT", "IFCSPATIALELEMENT", {}},
        {"IFCBUILDING", "IFCSPATIALSTRUCTUREELEMENT", {}},
        {"IFCBUILDINGSTOREY", "IFCSPATIALSTRUCTUREELEMENT", {}},
        {"IFCFACILITY", "IFCSPATIALSTRUCTUREELEMENT", {}},
        {"IFCBRIDGE", "IFCFACILITY", {}},
        {"IFCMARINEFACILITY", "IFCFACILITY", {}},
        {"IFCRAILWAY", "IFCFACILITY", {}},
        {"IFCROAD", "IFCFACILITY", {}},
        {"IFCFACILITYPART", "IFCSPATIALSTRUCTUREELEMENT", {}},
        {"IFCBRIDGEPART", "IFCFACILITYPART", {}},
        {"IFCFACILITYPARTCOMMON", "IFCFACILITYPART", {}},
        {"IFCMARINEPART", "IFCFACILITYPART", {}},
        {"IFCRAILWAYPART", "IFCFACILITYPART", {}},
        {"IFCROADPART", "IFCFACILITYPART", {}},
        {"IFCSITE", "IFCSPATIALSTRUCTUREELEMENT", {}},
        {"IFCSPACE", "IFCSPATIALSTRUCTUREELEMENT", {}},
        {"IFCEXTERNALSPATIALSTRUCTUREELEMENT", "IFCSPATIALELEMENT", {}},
        {"IFCSPATIALZONE", "IFCSPATIALELEMENT", {}},
        {"IFCSTRUCTURALACTIVITY", "IFCPRODUCT", {}},
        {"IFCSTRUCTURALITEM", "IFCPRODUCT", {}},
        // Relations.
        {"IFCRELATIONSHIP", "IFCROOT", {}},
        {"IFCRELDECOMPOSES", "IFCRELATIONSHIP", {"RelatingObject", "RelatedObjects"}},
        {"IFCRELAGGREGATES", "IFCRELDECOMPOSES", {}},
        {"IFCRELNESTS", "IFCRELDECOMPOSES", {}},
        {"IFCRELCONNECTS", "IFCRELATIONSHIP", {}},
        {"IFCRELCONTAINEDINSPATIALSTRUCTURE",
         "IFCRELCONNECTS",
         {"RelatedElements", "RelatingStructure"}},
        {"IFCRELVOIDSELEMENT",
         "IFCRELCONNECTS",
         {"RelatingBuildingElement", "RelatedOpeningElement"}},
        {"IFCRELASSOCIATES", "IFCRELATIONSHIP", {"RelatedObjects"}},
        {"IFCRELASSOCIATESMATERIAL", "IFCRELASSOCIATES", {"RelatingMaterial"}},
        // Representations.
        {"IFCPRODUCTREPRESENTATION", nullptr, {"Name", "Description", "Representations"}},
        {"IFCPRODUCTDEFINITIONSHAPE", "IFCPRODUCTREPRESENTATION", {}},
        {"IFCMATERIALDEFINITIONREPRESENTATION",
         "IFCPRODUCTREPRESENTATION",
         {"RepresentedMaterial"}},
        {"IFCREPRESENTATION",
         nullptr,
         {"ContextOfItems", "RepresentationIdentifier", "RepresentationType", "Items"}},
        {"IFCSHAPEMODEL", "IFCREPRESENTATION", {}},
        {"IFCSHAPEREPRESENTATION", "IFCSHAPEMODEL", {}},
        {"IFCSTYLEDREPRESENTATION", "IFCSTYLEMODEL", {}},
        {"IFCSTYLEMODEL", "IFCREPRESENTATION", {}},
        {"IFCREPRESENTATIONMAP", nullptr, {"MappingOrigin", "MappedRepresentation"}},
        {"IFCMAPPEDITEM", nullptr, {"MappingSource", "MappingTarget"}},
        {"IFCSHELLBASEDSURFACEMODEL", nullptr, {"SbsmBoundary"}},
        {"IFCBOOLEANRESULT", nullptr, {"Operator", "FirstOperand", "SecondOperand"}},
        {"IFCBOOLEANCLIPPINGRESULT", "IFCBOOLEANRESULT", {}},
        // Styles.
        {"IFCSTYLEDITEM", nullptr, {"Item", "Styles", "Name"}},
        {"IFCPRESENTATIONSTYLEASSIGNMENT", nullptr, {"Styles"}},
        {"IFCSURFACESTYLE", nullptr, {"Name", "Side", "Styles"}},
        {"IFCSURFACESTYLESHADING", nullptr, {"SurfaceColour", "Transparency"}},
        {"IFCSURFACESTYLERENDERING", "IFCSURFACESTYLESHADING", {}},
        {"IFCCOLOURRGB", nullptr, {"Name", "Red", "Green", "Blue"}},
        // Materials.
        {"IFCMATERIAL", nullptr, {"Name"}},
        {"IFCMATERIALLAYER", nullptr, {"Material"}},
        {"IFCMATERIALLAYERSET", nullptr, {"MaterialLayers"}},
        {"IFCMATERIALLAYERSETUSAGE", nullptr, {"ForLayerSet"}},
    };
    return table;
}

namespace {

// Index from entity name to its full table row, needed because the walk up the hierarchy finds
// each parent by name.
struct Lookup {
    // The pointers are not owned; they refer to elements of the static table, which finishes
    // construction before this map does and so outlives it.
    std::unordered_map<std::string, const SchemaEntity*> byName;
    Lookup()
    {
        // Iterating by reference matters here: a copy would leave the map holding the address of a
        // loop variable. With emplace, the first row wins if a name occurs twice.
        for (const SchemaEntity& e : SchemaEntities())
            byName.emplace(e.name, &e);
    }
};

const Lookup& lookup()
{
    // Built once on first use; initialization of a local static is thread-safe, and later calls
    // only read it.
    static const Lookup l;
    return l;
}

} // namespace

// Returns the direct parent, for example IFCBUILDINGELEMENT for IFCWALL. The result is empty both
// for a root such as IFCROOT and for a name not in the table, so a caller can't tell these apart,
// but can climb the hierarchy until it gets an empty string. The reference stays valid until
// program exit.
const std::string& ParentEntity(const std::string& entity)
{
    static std::unordered_map<std::string, std::string> parents = [] {
        std::unordered_map<std::string, std::string> m;
        // A null parent becomes an empty string, as a std::string must not be constructed from a
        // null pointer.
        for (const SchemaEntity& e : SchemaEntities())
            m.emplace(e.name, e.parent ? e.parent : "");
        return m;
    }();
    // Static so that a reference to it can be returned for unknown names.
    static const std::string none;
    auto it = parents.find(entity);
    return it == parents.end() ? none : it->second;
}

// Inherited attributes count first. For IFCWALL and "Tag", IFCROOT takes 0 to 3, ObjectType is 4,
// ObjectPlacement 5, Representation 6, and Tag gives 7. The same name can differ by entity:
// LongName is 5 for IFCPROJECT but 7 for IFCSITE. The name must not be null, since it goes to
// strcmp.
int AttributeIndex(const std::string& entity, const char* name)
{
    const Lookup& l = lookup();
    // The chain from the top down gives the attribute positions.
    std::vector<const SchemaEntity*> chain;
    // Collects the entity first and its root last. An unknown entity leaves the chain empty, and a
    // parent without a row ends the walk early, which would make positions too low. Parent links
    // must not form a cycle, or the loop would never end.
    for (auto it = l.byName.find(entity); it != l.byName.end();) {
        chain.push_back(it->second);
        it = it->second->parent ? l.byName.find(it->second->parent) : l.byName.end();
    }
    int index = 0;
    // Reverse iteration starts at the root, and the index runs on across levels instead of
    // restarting for each entity.
    for (auto e = chain.rbegin(); e != chain.rend(); ++e)
        for (const char* a : (*e)->attributes) {
            if (std::strcmp(a, name) == 0)
                return index;
            ++index;
        }
    // Reached for an unknown entity as well as for an attribute that no level of the chain lists,
    // so callers must check for -1 before using the result as a position.
    return -1;
}

} // namespace orvista::ifc
