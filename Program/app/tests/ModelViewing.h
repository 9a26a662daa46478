#pragma once
// What the tests of looking at the model in the main window share: their
// screenshots, the view's model pixels, tree items by name and the entities
// of a layer.
#include "EntityHelpers.h"

#include <QDir>
#include <QImage>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <vector>

namespace viewing {

// Kept in the build tree's screenshot folder, to be looked at.
inline void savePicture(const QImage& image, const QString& name)
{
    const QString dir = QString::fromStdString(SCREENSHOT_DIR);
    QDir().mkpath(dir);
    EXPECT_TRUE(image.save(dir + QLatin1Char('/') + name)) << name.toStdString();
}

// Pixels of a picture of the view (on a 3-pixel grid) that are not the
// background.
inline int modelPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); y += 3)
        for (int x = 0; x < image.width(); x += 3)
            n += (image.pixel(x, y) & 0xFFFFFF) != 0x333333u;
    return n;
}

// The first item of that text, in the tree's order; null when none.
inline QTreeWidgetItem* itemNamed(QTreeWidget* tree, const QString& text)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

// The entities on the layer of that name (none without the layer).
inline std::vector<DbObjectId> onLayer(const CString& name)
{
    std::vector<DbObjectId> ids;
    const DbObjectId layer = FindLayerByName(name);
    if (!layer.isNull())
        CollectEntityIdsOnLayer(ids, layer);
    return ids;
}

} // namespace viewing
