#include "orvista/LoadFile.h"

#include "orvista/ItemTreeXml.h"

namespace orvista {

std::array<double, 3> PlacementTranslation(int mode, const Box3& current, const Box3& added)
{
    auto target = current.centre();
    auto source = added.centre();
    if (mode == 1)
        target[0] += ((current.max[0] - current.min[0]) + (added.max[0] - added.min[0])) * 0.5;
    return {{target[0] - source[0], target[1] - source[1], target[2] - source[2]}};
}

LoadResult BimLoadFile::LoadFile(ModelStore& store, const std::wstring& path,
                                 const LoadHooks& hooks) const
{
    auto send = [&](const wchar_t* word) {
        if (hooks.command)
            hooks.command(word);
    };
    const size_t earlierCount = store.count() + hooks.otherEntities;
    Box3 current = store.extents();
    if (hooks.otherEntities > 0 && hooks.otherExtents.valid) {
        current.add(hooks.otherExtents.min.data());
        current.add(hooks.otherExtents.max.data());
    }
    LoadResult result;
    // The reader of the file's row; the project container stands in no row
    // of the dispatch.
    const FileFormat* format = FormatTable::Instance().find(path);
    if (!format || format->openAs == OpenAs::Project)
        result.error = L"不支持的文件格式。";
    else if (!format->reader)
        result.error = L"这种文件格式的读取程序尚未提供。";
    else
        format->reader(store, path, result, hooks);
    if (earlierCount > 0 && m_nPlacementMode != 0) {
        send(L"redrawall");
        const Box3 added = store.extents(result.ids);
        if (m_nPlacementMode == 1 || m_nPlacementMode == 2) {
            store.translate(result.ids, PlacementTranslation(m_nPlacementMode, current, added));
        } else if (hooks.manualPlacement) {
            hooks.manualPlacement(current, added, result.ids, m_nPlacementMode == 3);
        }
    }
    send(L"redrawall");
    if (hooks.progress)
        hooks.progress(-1, 0, std::wstring());
    if (earlierCount == 0)
        send(L"operView leftfront");
    return result;
}

std::wstring BimLoadFile::LoadFolder(const std::wstring& folder, int kind) const
{
    // Oblique-photography tiles (kind 0) have no reader here.
    return kind == 1 ? BuildDeliveryFolderTree(folder) : std::wstring();
}

} // namespace orvista
