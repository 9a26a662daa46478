#include "PackagePublish.h"

#include <json/json.h>
#include <pugixml.hpp>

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
    return *item.attribute("Name").value() && std::string(item.attribute("Type").value()) == "Node";
}

// The entity items directly below a node item that name it as parent.
std::vector<pugi::xml_node> entityItems(const pugi::xml_node& item)
{
    std::vector<pugi::xml_node> items;
    const std::string id = item.attribute("ID").value();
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
    if (isNamedNode(element))
        count += 1 + int(entityItems(element).size());
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_element)
            countItems(child, count);
}

struct Walk {
    CqnPublishVNP& writer;
    PublishSource& source;
    const PublishProgress& progress;
    Json::Value groups{Json::arrayValue};
    Json::Value current;
    uint32_t groupNumber = 0;
    uint32_t counter = 0;
    int64_t meshBytes = 0;
    int step = 0;
    int total = 0;
    PackageStatus failure = PackageStatus::eOk;

    // Stores the open group; a group that stored no mesh has no geometry
    // file and is left out.
    void closeGroup()
    {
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
                ++step;
                wchar_t text[64] = L"";
                if (total > 0)
                    std::swprintf(text, 64, L"正在准备数据（%d%%）", step * 100 / total);
                if (progress)
                    progress(step, total, text);
                const std::string guid = entityItem.attribute("ID").value();
                PublishedEntity entity;
                if (guid.empty() || !source.entity(wide(guid.c_str()), entity) || !entity.visible)
                    continue;
                const PackageStatus status =
                    WriteElementGeometry(writer, entity.geometry, std::to_string(groupNumber),
                                         current, counter, meshBytes);
                if (status != PackageStatus::eOk && status != PackageStatus::eBadMesh &&
                    failure == PackageStatus::eOk)
                    failure = status;
                Json::Value child;
                child["Id"] = guid;
                child["Txt"] = utf8(entity.name);
                child["IsE"] = 1;
                value["Cid"].append(child);
                for (const auto& group : entity.properties)
                    for (const auto& property : group.second)
                        if (!property.first.empty())
                            writer.AddElementProperty(entity.geometry.guid, group.first,
                                                      property.first, property.second);
                if (meshBytes > kGeometryGroupBytes)
                    closeGroup();
            }
        }
        for (pugi::xml_node child : element.children()) {
            if (child.type() != pugi::node_element)
                continue;
            Json::Value childValue;
            item(child, childValue);
            if (!childValue.isNull())
                value["Cid"].append(childValue);
        }
    }
};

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
    const std::string camera = ansi(names.take(record.name));
    const std::string time = localTime("%Y-%m-%d %H:%M:%S");
    writer.AddCameraFile(camera, vyplat::wideToUtf8(record.ToJson()));
    writer.AddViewPoint(ansi(record.id), ansi(record.name), camera, ansi(record.parentid),
                        record.type != 0, "", isDefault, ansi(record.ToOverrideJson()), "QnOrvist",
                        time, "", "", time);
}

void publishViewPointNode(CqnPublishVNP& writer, CameraFileNames& names,
                          const pugi::xml_node& element)
{
    if (*element.attribute("id").value()) {
        std::ostringstream text;
        element.print(text, "", pugi::format_raw);
        addViewPoint(writer, names, ViewPointRecord(vyplat::utf8ToWide(text.str())), false);
    }
    for (pugi::xml_node child : element.children())
        if (child.type() == pugi::node_element)
            publishViewPointNode(writer, names, child);
}

} // namespace

std::string BuildBaseInfoJson(const std::string& id, const std::string& name,
                              const double matrix[16])
{
    Json::Value root;
    root["id"] = utf8(id);
    root["name"] = utf8(name);
    root["CreatBySoftware"] = "QnOrvist";
    root["SchemaVersion"] = "1.5";
    root["CreatTime"] = localTime("%Y/%m/%d/ %H:%M:%S");
    root["Url"] = "";
    root["Desc"] = "描述.....";
    for (int i = 0; i < 16; ++i)
        root["Basematrix"].append(matrix[i]);
    return styled(root);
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
    if (progress)
        progress(0, total, std::wstring());

    CqnPublishVNP writer(packagePath, 0);
    PublishResult result = PublishResult::eFailed;
    if (writer.ok()) {
        const pugi::xml_attribute nameAttribute = root.attribute("Name");
        const std::string project =
            nameAttribute ? ansi(wide(nameAttribute.value())) : ansi(L"工程");
        const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        writer.baseInfoText = BuildBaseInfoJson(project, project, identity);

        Walk walk{writer, source, progress};
        walk.total = total;
        Json::Value elements;
        walk.item(root, elements);
        walk.closeGroup();
        if (progress)
            progress(total, total,
                     std::wstring(L"正在发布文件：") + vyplat::fileNamePart(packagePath));
        writer.elementsTreeText = styled(elements);
        writer.geometryMetadataText = styled(walk.groups);

        if (!viewPointXml.empty()) {
            pugi::xml_document views;
            if (views.load_string(vyplat::wideToUtf8(viewPointXml).c_str())) {
                CameraFileNames names;
                if (pugi::xml_node node = views.child("exchange").child("viewpoints"))
                    publishViewPointNode(writer, names, node);
                ViewPointRecord record;
                record.name = L"默认视点";
                source.captureView(record);
                addViewPoint(writer, names, record, true);
            }
        }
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
