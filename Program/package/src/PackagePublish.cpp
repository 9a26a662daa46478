/*
 * Turns an item tree in XML into a package, either the whole tree or the part below one layer item
 * moved to the model's centre. A recursive walk asks the source for each entity, feeds its meshes
 * and properties to the writer and builds a JSON tree of elements beside it. Both routes share the
 * Walk state, which splits the geometry into numbered groups and remembers the first failure. The
 * last group must be closed before the group list is turned into text, and the writer's texts must
 * be set before PublishVNP runs. A walk that stored no mesh, or that failed, never reaches
 * PublishVNP.
 */
#include "PackagePublish.h"

#include <json/json.h>
#include <pugixml.hpp>

#include <cmath>
#include <ctime>
#include <memory>
#include <sstream>

#include "CameraFileNames.h"
#include "ViewPointRecord.h"
#include "orvista/Utilities.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace {

std::string ansi(const std::wstring& text) { return vyplat::wideToAnsi(text); }
// ANSI text goes through wide characters because the JSON texts are UTF-8, while entity and
// project names are held here as ANSI.
std::string utf8(const std::string& ansiText)
{
    return vyplat::wideToUtf8(vyplat::ansiToWide(ansiText));
}
std::wstring wide(const char* utf8Text) { return vyplat::utf8ToWide(utf8Text); }

std::string localTime(const char* format)
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[64];
    std::strftime(text, sizeof text, format, &tm);
    return text;
}

const char* kNothing = "当前模型中没有可发布的对象。";

bool isNamedNode(const pugi::xml_node& item)
{
    // A missing attribute gives an empty string in pugixml, not null, so the first character can
    // be read without a check.
    return *item.attribute("Name").value() && std::string(item.attribute("Type").value()) == "Node";
}

// The entity items directly below a node item that name it as parent.
std::vector<pugi::xml_node> entityItems(const pugi::xml_node& item)
{
    std::vector<pugi::xml_node> items;
    const std::string id = item.attribute("ID").value();
    // A child without ParentID reads as an empty string and would match an empty ID, so a node
    // without an ID has no entities.
    if (id.empty())
        return items;
    for (pugi::xml_node child : item.children("Item"))
        if (std::string(child.attribute("Type").value()) == "Entity" &&
            id == child.attribute("ParentID").value())
            items.push_back(child);
    return items;
}

void countItems(const pugi::xml_node& element, int& count)
{
    // The node counts as one and its entities as one each, so a node with three entities adds 4.
    // Walk::item advances its step for entities only, which makes that node's last step 3 of 4, or
    // 75%; the caller reports the full total after the walk.
    if (isNamedNode(element))
        count += 1 + int(entityItems(element).size());
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_element)
            countItems(child, count);
}

// Keeps references only, so the writer, the source and the progress function must outlive the
// walk.
struct Walk {
    Walk(CqnPublishVNP& w, PublishSource& s, const PublishProgress& p)
        : writer(w),
          source(s),
          progress(p)
    {
    }

    CqnPublishVNP& writer;
    PublishSource& source;
    const PublishProgress& progress;
    Json::Value groups{Json::arrayValue};
    Json::Value current;
    // Names the open group's geometry file. It moves on only when a group is stored, so the
    // numbers run from 0 without gaps.
    uint32_t groupNumber = 0;
    uint32_t counter = 0;
    // Size of the open group as added up by WriteElementGeometry; the walks compare it with
    // kGeometryGroupBytes after each entity.
    int64_t meshBytes = 0;
    int step = 0;
    // Stays 0 in the layer publish, which reports no percentage.
    int total = 0;
    // Keeps the first failure; later ones do not replace it.
    PackageStatus failure = PackageStatus::eOk;

    // Stores the open group; a group that stored no mesh has no geometry
    // file and is left out.
    void closeGroup()
    {
        // With no mesh stored the number is used again for the next group, so a call right after
        // another one adds nothing. The walks rely on this: the closing call at the end may find a
        // group that was only just opened.
        if (counter > 0) {
            Json::Value entry;
            entry["Gfn"] = std::to_string(groupNumber);
            entry["Cdn"] = std::to_string(groupNumber);
            entry["Group"].append(current);
            groups.append(entry);
            ++groupNumber;
        }
        current = Json::Value();
        counter = 0;
        meshBytes = 0;
    }

    // Writes an entity's meshes into the open group; a refused mesh is
    // left out, any other failure ends the publish.
    void write(const PackageEntity& entity, bool cim, const PackageMatrix& offset)
    {
        const PackageStatus status = WriteElementGeometry(
            writer, entity, std::to_string(groupNumber), current, counter, meshBytes, cim, offset);
        // The walk itself goes on after a failure. The publish functions look at this status
        // afterwards and then do not call PublishVNP.
        if (status != PackageStatus::eOk && status != PackageStatus::eBadMesh &&
            failure == PackageStatus::eOk)
            failure = status;
    }

    void addProperties(const PublishedEntity& entity)
    {
        for (const auto& group : entity.properties)
            for (const auto& property : group.second)
                if (!property.first.empty())
                    writer.AddElementProperty(entity.geometry.guid, group.first, property.first,
                                              property.second);
    }

    // Fills value only for a named node with an ID, or when something below it was filled. An
    // entity item met by the recursion is no named node, so it is not listed a second time after
    // its parent has added it.
    void item(const pugi::xml_node& element, Json::Value& value)
    {
        const std::string id = element.attribute("ID").value();
        if (!id.empty() && isNamedNode(element)) {
            std::wstring name = wide(element.attribute("Name").value());
            orvista::TruncateToAnsiBytes(name);
            value["Id"] = id;
            value["Txt"] = vyplat::wideToUtf8(name);
            value["IsE"] = 0;
            for (const pugi::xml_node& entityItem : entityItems(element)) {
                // Counted before the entity is looked up, so hidden and unknown entities move the
                // progress on too.
                ++step;
                wchar_t text[64] = L"";
                // The guard avoids a division by zero. Step 1 of a total of 4 gives 25%.
                if (total > 0)
                    std::swprintf(text, 64, L"正在准备数据（%d%%）", step * 100 / total);
                if (progress)
                    progress(step, total, text);
                const std::string guid = entityItem.attribute("ID").value();
                PublishedEntity entity;
                // The order matters: the source is asked only with an ID, and visibility is read
                // only once the source has filled the entity. A skipped entity appears neither in
                // the tree nor in the geometry.
                if (guid.empty() || !source.entity(wide(guid.c_str()), entity) || !entity.visible)
                    continue;
                write(entity.geometry, false, PackageIdentity());
                Json::Value child;
                child["Id"] = guid;
                child["Txt"] = utf8(entity.name);
                child["IsE"] = 1;
                value["Cid"].append(child);
                addProperties(entity);
                // Checked after a whole entity, so the meshes of one entity stay in one group and
                // a group may pass the limit by its last entity.
                if (meshBytes > kGeometryGroupBytes)
                    closeGroup();
            }
        }
        for (pugi::xml_node child : element.children()) {
            if (child.type() != pugi::node_element)
                continue;
            Json::Value childValue;
            item(child, childValue);
            // A child that gave nothing stays null and is dropped. A wrapper element without a
            // name but with nodes below it is kept as an object with "Cid" alone.
            if (!childValue.isNull())
                value["Cid"].append(childValue);
        }
    }
};

// Extension attributes of a node item: <x Number="..."><A CUN="group"><P
// KeyName="..." KeyVal="..."/></A></x>.
void addExtAttributes(CqnPublishVNP& writer, const char* text)
{
    pugi::xml_document doc;
    // The attribute's text is an XML document of its own; when it is empty or does not parse, the
    // node simply gets no extra properties.
    if (!*text || !doc.load_string(text))
        return;
    const pugi::xml_node root = doc.document_element();
    // These properties are filed under the Number of the inner document, not under the ID of the
    // item.
    const std::string number = ansi(wide(root.attribute("Number").value()));
    for (pugi::xml_node group : root.children()) {
        if (group.type() != pugi::node_element)
            continue;
        const std::string groupName = ansi(wide(group.attribute("CUN").value()));
        for (pugi::xml_node param : group.children()) {
            const std::string name = ansi(wide(param.attribute("KeyName").value()));
            if (param.type() == pugi::node_element && !name.empty())
                writer.AddElementProperty(number, groupName, name,
                                          ansi(wide(param.attribute("KeyVal").value())));
        }
    }
}

// Bounds moved by the offset: "sphere" (centre, half the diagonal) and "box".
void addBounds(Json::Value& value, const std::array<double, 6>& b, const PackageMatrix& offset)
{
    // The bounds are three minima followed by three maxima, and the offset's translation sits at
    // elements 3, 7 and 11. Only that translation is applied. For a box from (0, 0, 0) to (6, 8,
    // 0) with offsets -3 and -4, the corners become (-3, -4, 0) and (3, 4, 0), the centre (0, 0,
    // 0) and the radius 0.5 * sqrt(36 + 64) = 5.
    double lo[3], hi[3], diagonal = 0;
    for (int c = 0; c < 3; ++c) {
        lo[c] = b[c] + offset[c * 4 + 3];
        hi[c] = b[c + 3] + offset[c * 4 + 3];
        diagonal += (hi[c] - lo[c]) * (hi[c] - lo[c]);
    }
    for (int c = 0; c < 3; ++c)
        value["sphere"].append((lo[c] + hi[c]) / 2);
    value["sphere"].append(0.5 * std::sqrt(diagonal));
    for (double v : {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]})
        value["box"].append(v);
}

// Unlike Walk::item, it treats each named item that is not a "Node" as an entity and looks it up
// by its own ID, wherever it stands in the tree. One the source does not know keeps its tree entry
// without geometry, and its children are still walked.
void cimItem(Walk& walk, const pugi::xml_node& element, Json::Value& value,
             const PackageMatrix& offset)
{
    const std::string id = element.attribute("ID").value();
    std::wstring name = wide(element.attribute("Name").value());
    if (!id.empty() && !name.empty()) {
        orvista::TruncateToAnsiBytes(name);
        value["Id"] = id;
        value["Txt"] = vyplat::wideToUtf8(name);
        if (std::string(element.attribute("Type").value()) != "Node") {
            value["IsE"] = 1;
            PublishedEntity entity;
            if (walk.source.entity(wide(id.c_str()), entity)) {
                // The entry made so far stays in the tree, but the return also leaves out the
                // items below the hidden entity.
                if (!entity.visible)
                    return;
                walk.write(entity.geometry, true, offset);
                // The type code below is recorded even when these properties are left out.
                if (!entity.multiMesh)
                    walk.addProperties(entity);
                const std::string typeCode = element.attribute("TypeCode").value();
                if (!typeCode.empty())
                    walk.writer.AddStdProperty(id, "StdClass", "EntType",
                                               ansi(wide(typeCode.c_str())));
                if (entity.hasBounds)
                    addBounds(value, entity.bounds, offset);
                if (walk.meshBytes > kGeometryGroupBytes)
                    walk.closeGroup();
            }
        } else {
            value["IsE"] = 0;
            // A node has no bounds of its own; nulls keep both arrays at the lengths addBounds
            // gives them, four and six.
            for (int i = 0; i < 4; ++i)
                value["sphere"].append(Json::Value());
            for (int i = 0; i < 6; ++i)
                value["box"].append(Json::Value());
            addExtAttributes(walk.writer, element.attribute("ExtAttribute").value());
        }
    }
    for (pugi::xml_node child : element.children()) {
        if (child.type() != pugi::node_element)
            continue;
        Json::Value childValue;
        cimItem(walk, child, childValue, offset);
        if (!childValue.isNull())
            value["Cid"].append(childValue);
    }
}

std::string styled(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value) + "\n";
}

void addViewPoint(CqnPublishVNP& writer, CameraFileNames& names, const ViewPointRecord& record,
                  bool isDefault)
{
    // The same camera name goes to the camera file and to the view point, which ties the two
    // together.
    const std::string camera = ansi(names.take(record.name));
    // Taken once, so both time fields of the view point are equal.
    const std::string time = localTime("%Y-%m-%d %H:%M:%S");
    writer.AddCameraFile(camera, vyplat::wideToUtf8(record.ToJson()));
    writer.AddViewPoint(ansi(record.id), ansi(record.name), camera, ansi(record.parentid),
                        record.type != 0, "", isDefault, ansi(record.ToOverrideJson()), "QnOrvist",
                        time, "", "", time);
}

void publishViewPointNode(CqnPublishVNP& writer, CameraFileNames& names,
                          const pugi::xml_node& element)
{
    // Attribute names are case-sensitive in XML: view points use "id", the item tree "ID". An
    // element without one is only a container, but its children are still visited.
    if (*element.attribute("id").value()) {
        std::ostringstream text;
        // Prints the element with everything below it, so the record is built from the full
        // subtree, without added line breaks or indentation.
        element.print(text, "", pugi::format_raw);
        addViewPoint(writer, names, ViewPointRecord(vyplat::utf8ToWide(text.str())), false);
    }
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_element)
            publishViewPointNode(writer, names, child);
}

} // namespace

namespace {

// Both id and name are expected as ANSI text, and matrix must have sixteen values, which are
// stored in the order given.
Json::Value baseInfo(const std::string& id, const std::string& name, const char* software,
                     const double matrix[16])
{
    Json::Value root;
    root["id"] = utf8(id);
    root["name"] = utf8(name);
    root["CreatBySoftware"] = software;
    root["SchemaVersion"] = "1.5";
    root["CreatTime"] = localTime("%Y/%m/%d/ %H:%M:%S");
    root["Url"] = "";
    root["Desc"] = "描述.....";
    for (int i = 0; i < 16; ++i)
        root["Basematrix"].append(matrix[i]);
    return root;
}

} // namespace

std::string BuildBaseInfoJson(const std::string& id, const std::string& name,
                              const double matrix[16])
{
    return styled(baseInfo(id, name, "QnOrvist", matrix));
}

PublishResult PublishVnpFile(const std::wstring& itemTreeXml, const std::wstring& viewPointXml,
                             const std::wstring& packagePath, PublishSource& source,
                             const PublishProgress& progress, std::wstring& message)
{
    message.clear();
    if (itemTreeXml.empty()) {
        message = vyplat::utf8ToWide(kNothing);
        return PublishResult::eNothingToPublish;
    }
    pugi::xml_document tree;
    if (!tree.load_string(vyplat::wideToUtf8(itemTreeXml).c_str())) {
        message = L"模型目录不是有效的XML。";
        return PublishResult::eBadItemTree;
    }
    const pugi::xml_node root = tree.child("root");
    int total = 0;
    if (root)
        countItems(root, total);
    if (total < 1) {
        message = vyplat::utf8ToWide(kNothing);
        return PublishResult::eNothingToPublish;
    }
    // The first report comes after the checks that return early. From here on each path, failed or
    // not, runs to the closing report of -1.
    if (progress)
        progress(0, total, std::wstring());

    CqnPublishVNP writer(packagePath, 0);
    // Starts as failed, so the failing branches below need to set only the message.
    PublishResult result = PublishResult::eFailed;
    if (writer.ok()) {
        const pugi::xml_attribute nameAttribute = root.attribute("Name");
        // The default name stands in only for a missing attribute; an empty Name stays empty.
        const std::string project =
            nameAttribute ? ansi(wide(nameAttribute.value())) : ansi(L"工程");
        const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        writer.baseInfoText = BuildBaseInfoJson(project, project, identity);

        Walk walk{writer, source, progress};
        walk.total = total;
        Json::Value elements;
        walk.item(root, elements);
        // The last group is usually below the size limit and still open; without this call its
        // meshes would be missing from the metadata.
        walk.closeGroup();
        if (progress)
            progress(total, total,
                     std::wstring(L"正在发布文件：") + vyplat::fileNamePart(packagePath));
        writer.elementsTreeText = styled(elements);
        writer.geometryMetadataText = styled(walk.groups);

        if (!viewPointXml.empty()) {
            pugi::xml_document views;
            // View point text that does not parse is passed over and the publish goes on, then
            // without the default view as well.
            if (views.load_string(vyplat::wideToUtf8(viewPointXml).c_str())) {
                // One set of names serves the stored views and the default one, and the stored
                // views take theirs first.
                CameraFileNames names;
                if (pugi::xml_node node = views.child("exchange").child("viewpoints"))
                    publishViewPointNode(writer, names, node);
                ViewPointRecord record;
                record.name = L"默认视点";
                source.captureView(record);
                addViewPoint(writer, names, record, true);
            }
        }
        // Tested before the failure status, so a walk that stored nothing reports nothing to
        // publish even if a write failed. PublishVNP runs only when neither case applies.
        if (walk.groups.empty()) {
            message = vyplat::utf8ToWide(kNothing);
            result = PublishResult::eNothingToPublish;
        } else if (walk.failure != PackageStatus::eOk ||
                   writer.PublishVNP() != PackageStatus::eOk) {
            message = L"发布失败：无法写入 " + packagePath;
        } else {
            result = PublishResult::ePublished;
        }
    } else {
        message = L"发布失败：无法创建临时文件夹。";
    }
    if (progress)
        progress(-1, total, std::wstring());
    return result;
}

// Adds the offset that was taken off the geometry, so that a reader of the package can find the
// model's original position.
std::string BuildCimBaseInfoJson(const std::string& id, const std::string& name,
                                 const double matrix[16], double offsetX, double offsetY)
{
    Json::Value root = baseInfo(id, name, "QnOrvista", matrix);
    root["CoordStrParam"]["BaseCoordName"] = "";
    root["OffsetParam"]["BaseCoordX"] = offsetX;
    root["OffsetParam"]["BaseCoordY"] = offsetY;
    root["OffsetParam"]["BaseLevel"] = 0;
    root["OffsetParam"]["BaseCoordAngle"] = 0;
    return styled(root);
}

PublishResult PublishVnpForCim(const std::wstring& itemTreeXml, const std::wstring& layerName,
                               const std::wstring& packagePath, PublishSource& source,
                               const PublishProgress& progress, std::wstring& message)
{
    message.clear();
    std::array<double, 6> model{};
    if (!source.modelBounds(model)) {
        message = vyplat::utf8ToWide(kNothing);
        return PublishResult::eNothingToPublish;
    }
    pugi::xml_document tree;
    if (!tree.load_string(vyplat::wideToUtf8(itemTreeXml).c_str())) {
        message = L"模型目录不是有效的XML。";
        return PublishResult::eBadItemTree;
    }
    const std::string layer = vyplat::wideToUtf8(layerName);
    pugi::xml_node start;
    const pugi::xpath_node_set items = tree.select_nodes("//Item");
    // The first item whose Layer equals the name becomes the root of the published tree; items
    // outside it are not visited.
    for (const pugi::xpath_node& item : items)
        if (layer == item.node().attribute("Layer").value()) {
            start = item.node();
            break;
        }
    if (!start) {
        message = vyplat::utf8ToWide(kNothing);
        return PublishResult::eNothingToPublish;
    }
    // The centre in plan of the whole model, not of the layer alone. For x from 1000 to 3000 and y
    // from 500 to 1500 it is (2000, 1000): a vertex at (2500, 1200) is stored at (500, 200), and
    // the base matrix carries the opposite shift. Heights are not moved.
    const double cx = (model[0] + model[3]) / 2, cy = (model[1] + model[4]) / 2;
    PackageMatrix base = PackageIdentity(), offset = PackageIdentity();
    base[3] = cx;
    base[7] = cy;
    offset[3] = -cx;
    offset[7] = -cy;

    CqnPublishVNP writer(packagePath, 0);
    if (!writer.ok()) {
        message = L"发布失败：无法创建临时文件夹。";
        return PublishResult::eFailed;
    }
    const pugi::xml_attribute nameAttribute = start.attribute("Name");
    const std::string project = nameAttribute ? ansi(wide(nameAttribute.value())) : ansi(L"工程");
    writer.baseInfoText = BuildCimBaseInfoJson(project, project, base.data(), cx, cy);
    // -2 marks the start of a publish without a step count; -1 below ends it on success and
    // failure alike.
    if (progress)
        progress(-2, 0, L"正在发布轻量化模型...可能会耗用数秒或数分钟时间。请耐心等候。");
    Walk walk{writer, source, progress};
    Json::Value elements;
    cimItem(walk, start, elements, offset);
    walk.closeGroup();
    writer.elementsTreeText = styled(elements);
    writer.geometryMetadataText = styled(walk.groups);
    // Starts as published, the reverse of PublishVnpFile, so each failing branch must set its own
    // result.
    PublishResult result = PublishResult::ePublished;
    if (walk.groups.empty()) {
        message = vyplat::utf8ToWide(kNothing);
        result = PublishResult::eNothingToPublish;
    } else if (walk.failure != PackageStatus::eOk || writer.PublishVNP() != PackageStatus::eOk) {
        message = L"发布失败：无法写入 " + packagePath;
        result = PublishResult::eFailed;
    }
    if (progress)
        progress(-1, 0, std::wstring());
    return result;
}
