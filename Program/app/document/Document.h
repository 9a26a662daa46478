#pragma once
// The program's one document: which files may be opened, the model that is
// open (kept whole until a new one has been read), saving and reopening the
// project container, and closing the model.
#include "orvista/LoadFile.h"
#include "orvista/ModelStore.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <DbObjectId.h>

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class GeologyModels;
class MainFrame;
class OrvistaApp;
class VyDbDatabase;

// The placement mode of an item of the load dialogs' placement group
// (1037 keeps the coordinates, 1039 centres, 1040 and 1041 place by hand by
// one or two points); any other item keeps the coordinates.
int PlacementModeForItem(int item);

class Document : public QObject {
    Q_OBJECT
public:
    explicit Document(OrvistaApp* app);

    orvista::ModelStore& store() { return m_store; }
    // The database of the framework's document, which the view draws: the
    // working database; null before the framework is up or after it stopped.
    VyDbDatabase* database() const;
    // Brings the database in step with the open model: the entities it
    // holds from an earlier state go, every shown entity of the model comes
    // in as a triangle-mesh shape (colour, layer, GUID, code and name
    // kept; hidden ones come in invisible). Nothing when neither changed
    // since the last call.
    void publishToDatabase();
    // The framework is about to stop: the entities go with its database.
    void forgetDatabase();
    // The database entity shown for an entity of the model; null when none.
    DbObjectId databaseEntity(uint64_t id) const;
    // The geology models read into the framework's database.
    GeologyModels* geology() const { return m_geology; }
    const QString& path() const { return m_path; }
    const QString& title() const { return m_title; }
    bool busy() const { return m_busy; }
    const QString& lastError() const { return m_lastError; }

    // Opens a model file or a project container. A file that cannot be read
    // leaves the open model as it was and tells the user which file and why.
    bool open(const QString& path);
    // Adds a model file to the open model with a placement mode (0-4).
    bool append(const QString& path, int placementMode);
    // Adds a geology model (.qnqmd) to the open model with a placement mode
    // (0-4); the bodies of the open model stay.
    bool appendGeology(const QString& path, int placementMode);
    // The document's commands: load files with the placement chosen in the
    // dialog (every model kind, or geology models only), unload the model
    // first in the classification tree, drape the terrain image over the
    // one terrain surface, list a folder of delivery documents in the tree.
    void loadFilesCommand(bool geologyOnly);
    void unloadCommand();
    void terrainImageCommand();
    void deliveryFolderCommand();
    // Saves the whole model as a project container (.vypx).
    bool save(const QString& path);
    // Saves where the project came from, or asks for a name when the
    // document is no project yet.
    bool saveInteractive();
    void closeModel();

    uint64_t findEntity(std::wstring guid) const;
    // Erases entities of the database (those of the program's own model
    // leave the model too, so a saved project no longer holds them);
    // null, unknown and unopenable ids are skipped.
    void eraseEntities(const std::vector<DbObjectId>& ids);
    // Shows or hides one entity of the model: its database entity changes
    // alone (the others stay as they are drawn); the next redraw shows it.
    void setEntityVisible(const std::wstring& guid, bool visible);

signals:
    void opened(bool ok);

private:
    // A file dialog of several files with the placement group; item is the
    // chosen placement item (-1 when none). Empty when cancelled.
    QStringList askFilesWithPlacement(const QString& title, const QString& filter,
                                      const QString& suffix, int& item);
    orvista::LoadResult runLoader(orvista::ModelStore& target, const QString& path, int mode);
    // Unpacks and reads a project: inDatabase when its model went into the
    // working database, else (older projects) into fresh.
    bool openContainer(const QString& path, orvista::ModelStore& fresh, std::wstring& treeXml,
                       bool& inDatabase);
    // Reads an object-database file into the working database; treeXml
    // becomes the classification it keeps.
    bool openDatabaseFile(const QString& path, std::wstring& treeXml);
    // Frees the selection before the database's content goes.
    void releaseSelection();
    void adoptDatabase(const std::wstring& treeXml);
    // The model just taken in: its GUIDs indexed, its tree shown, drawn.
    void showNewModel(const std::wstring& treeXml);
    void replaceModel(orvista::ModelStore&& fresh, const std::wstring& treeXml);
    void fail(const QString& path, const QString& reason);
    // A pipe, socket or device named like a model is refused, with a
    // message: reading one may never end. True when refused.
    bool refuseSpecialFile(const QString& path);
    void rebuildGuidIndex();
    bool openGeology(const QString& path);

    OrvistaApp* m_app;
    GeologyModels* m_geology;
    orvista::ModelStore m_store;
    QString m_path;
    QString m_title;
    QString m_lastError;
    bool m_busy = false;
    int m_loadToken = 0;
    // What an entity of the model was when its database entity was made:
    // while the entity stays so, its database entity stays too, with what
    // the user changed on it (name, colour, transparency, properties).
    struct Published {
        DbObjectId id;
        std::wstring guid, code, name, layer;
        uint32_t colour = 0;
        bool visible = true;
        uint64_t moves = 0;
        static Published of(const orvista::MeshEntity& entity, const DbObjectId& id);
        bool sameAs(const orvista::MeshEntity& entity) const;
    };
    std::unordered_map<uint64_t, Published> m_published;
    uint64_t m_publishedRevision = ~uint64_t(0);
    VyDbDatabase* m_publishedDb = nullptr;
};
