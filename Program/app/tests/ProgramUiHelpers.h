#pragma once
// Helpers the program's window tests share across their files.
#include "ProgramHarness.h"

#include <QFile>
#include <QImage>
#include <QString>
#include <QTreeWidgetItem>

#include <string>

inline QTreeWidgetItem* childNamed(QTreeWidgetItem* parent, const QString& text)
{
    for (int i = 0; parent && i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

// The name of the layer an entity is on ("" when it cannot be read).
inline std::wstring layerNameOf(const DbObjectId& id)
{
    QnDbEntity* entity = nullptr;
    if (vydbOpenQnDbEntity(entity, id, WqDb::kForRead) != Ncad::eOk || !entity)
        return L"";
    const DbObjectId layer = entity->layerId();
    entity->close();
    QnDbObject* object = nullptr;
    if (vydbOpenQnDbObject(object, layer, WqDb::kForRead) != Ncad::eOk || !object)
        return L"";
    const auto* record = VyDbLayerTableRecord::cast(object);
    std::wstring name = record && record->name() ? record->name() : L"";
    object->close();
    return name;
}

// Entities picked over a grid of the view, counted by whether their layer
// is the engineering-geology model's.
inline void pickGrid(ModelView* view, int& geology, int& other)
{
    geology = other = 0;
    for (int y = 10; y < view->height(); y += 12)
        for (int x = 10; x < view->width(); x += 12)
            for (const DbObjectId& id : view->pickEntities(QPointF(x, y)))
                ++(layerNameOf(id) == L"工程地质模型" ? geology : other);
}

inline std::string fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

// A picture of a window step, kept where ORVISTA_SHOT_DIR names a folder.
inline void saveShot(const QImage& image, const char* name)
{
    const QByteArray dir = qgetenv("ORVISTA_SHOT_DIR");
    if (!dir.isEmpty())
        image.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(name) +
                   QStringLiteral(".png"));
}
