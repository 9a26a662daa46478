// Arbitrary bytes as the material catalogue's file, read and written by the
// catalogue itself: a file it refuses leaves it empty and is never saved
// over; a file it takes answers its lookups, and what it saves reads back,
// in a second catalogue, to the same materials and saves to the same bytes.
#include "fuzz_support.h"

#include <json/json.h>

#include <string>

#include "MaterialCatalogue.h"
#include "vyplat/Text.h"

using vyfuzz::check;

namespace {

vyfuzz::Scratch& scratch()
{
    static vyfuzz::Scratch folder("material_catalogue_fuzz");
    return folder;
}

// A material of the catalogue found again by its ID, and some material
// found by its name and by its picture (another of the same name or
// picture may come first).
void lookUp(const Matterel::MaterialCatalogue& catalogue, const std::string& id,
            const Json::Value& material)
{
    Json::Value found;
    check(catalogue.FindById(id, found) && found == material);
    if (!material.isObject())
        return;
    const Json::Value& name = material["名称"];
    if (name.isString()) {
        Json::Value byName;
        check(catalogue.FindByName(name.asString(), byName));
        Matterel::MaterialNameParts parts;
        if (Matterel::SplitMaterialName(vyplat::utf8ToWide(name.asString()), parts))
            check(!parts.category.empty() || !parts.subcategory.empty() || !parts.display.empty());
    }
    const Json::Value& picture = material["贴图"];
    if (picture.isString()) {
        Json::Value byPicture;
        check(catalogue.FindByPicture(picture.asString(), byPicture));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vyfuzz::Scratch& folder = scratch();
    if (!folder.ready() || folder.subfolder("2.0").empty())
        return 0;
    const std::string path = folder.write("2.0/QnPhysicalMaterial.json", data, size);
    if (path.empty())
        return 0;
    const std::wstring root = vyplat::utf8ToWide(folder.folder());
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    Matterel::MaterialCatalogue catalogue(root);
    const Matterel::CatalogueStatus read = catalogue.Load();
    if (read != Matterel::CatalogueStatus::eOk) {
        // Refused: nothing taken in, and the file stays as it was.
        check(read == Matterel::CatalogueStatus::eBadEncoding ||
              read == Matterel::CatalogueStatus::eMalformed);
        check(catalogue.Materials().empty());
        catalogue.SetModified();
        check(catalogue.Save() == Matterel::CatalogueStatus::eMalformed);
        check(vyfuzz::readFile(path) == bytes);
        return 0;
    }
    check(catalogue.Materials().isObject());
    int looked = 0;
    for (auto it = catalogue.Materials().begin(); it != catalogue.Materials().end() && looked < 16;
         ++it, ++looked)
        lookUp(catalogue, it.name(), *it);

    catalogue.SetModified();
    check(catalogue.Save() == Matterel::CatalogueStatus::eOk);
    const std::string saved = vyfuzz::readFile(path);
    Matterel::MaterialCatalogue again(root);
    check(again.Load() == Matterel::CatalogueStatus::eOk);
    check(again.Materials() == catalogue.Materials());
    again.SetModified();
    check(again.Save() == Matterel::CatalogueStatus::eOk);
    check(vyfuzz::readFile(path) == saved);
    return 0;
}
