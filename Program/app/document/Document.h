#pragma once
// The program's one document: which files may be opened, the model that is
// open (the entities of the framework's working database, kept whole until a
// new model has been read), saving and reopening the project container, and
// closing the model.
#include "TreeModelPort.h"

#include "orvista/LoadFile.h"
#include "orvista/MeshSetFile.h"

#include <ProjectIndex.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <DbObjectId.h>

#include <memory>
#include <string>
#include <vector>

class ProgramLoadHost;
class ShellContext;
class ShellApp;
class VyDbDatabase;

// The placement mode of an item of the load dialogs' placement group
// (1037 keeps the coordinates, 1039 centres, 1040 and 1041 place by hand by
// one or two points); any other item keeps the coordinates.
int PlacementModeForItem(int item);

class Document : public QObject, public TreeModelPort {
    Q_OBJECT
public:
    explicit Document(ShellApp* app);
    ~Document() override;

    // The database of the framework's document, which holds the model and
    // which the view draws: the working database; null before the framework
    // is up or after it stopped.
    VyDbDatabase* database() const;
    // The entities of the open model, in the order they were added.
    std::vector<DbObjectId> entities() const;
    // The framework is about to stop: the entities go with its database.
    void forgetDatabase();
    // Follows the changes of the working database from now on (once it is
    // there; again should the framework put another in its place).
    void watchChanges();
    // The model as it is now has no changes (just read, or emptied).
    void setUnmodified();
    // The host every reader of a model file writes through, with the one
    // GUID index of the model's entities.
    ProgramLoadHost& host() const;
    const QString& path() const { return m_path; }
    const QString& title() const { return m_title; }
    bool busy() const { return m_busy; }
    const QString& lastError() const { return m_lastError; }

    // Opens a model file or a project container. A file that cannot be read
    // leaves the open model as it was and tells the user which file and why.
    bool open(const QString& path);
    // Adds a model file of any kind the format table reads to the open
    // model with a placement mode (0-4); the open model's entities stay.
    bool append(const QString& path, int placementMode);
    // The document's commands: load files with the placement chosen in the
    // dialog (every model kind, or geology models only), unload the model
    // first in the classification tree, drape the terrain image over the
    // one terrain surface, list a folder of delivery documents in the tree.
    void loadFilesCommand(bool geologyOnly);
    void unloadCommand();
    void terrainImageCommand();
    void deliveryFolderCommand();
    // Imports monitoring points from workbooks into the monitoring database
    // and the monitoring tree; imports their observations into the
    // database (refused while there is no monitoring database yet).
    void importMonitorPointsCommand();
    void importMonitorDataCommand();
    // Saves the whole model as a project container (.vypx).
    bool save(const QString& path);
    // Saves where the project came from, or asks for a name when the
    // document is no project yet.
    bool saveInteractive();
    void closeModel();
    // Publishes the model as a light package at path (perLayer: one package
    // per model layer, at the paths perLayerPackagePaths gives); false when
    // nothing or not everything was published. message says what was
    // written, or why not.
    bool publish(const QString& path, bool perLayer, QString& message);
    // Asks for the package file, publishes and tells the outcome.
    void publishCommand(bool perLayer);
    // The four packages of the per-layer publish: "<title>-<layer>.<suffix>"
    // beside the chosen file, one per layer.
    static QStringList perLayerPackagePaths(const QString& target);

    // The model changed since it was opened, saved or closed: entities
    // added, changed or erased in the working database (loads, booleans,
    // cuts, edits), monitoring data imported.
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    // Before the program closes: with changes, asks whether to save them
    // (保存 / 不保存 / 取消); false when the program is to stay open (取消,
    // or a save that was cancelled or failed).
    bool mayClose();

    // The entity of the model a GUID names; null when none.
    DbObjectId findEntity(const std::wstring& guid) const override;
    // Erases entities of the model (a saved project no longer holds them);
    // null, unknown and unopenable ids are skipped.
    void eraseEntities(const std::vector<DbObjectId>& ids) override;
    // The geology tree the open model brought (its named text "QnGeo").
    CString geologyTreeText() const override;
    // Shows or hides one entity of the model (the others stay as they are
    // drawn); the next redraw shows it.
    void setEntityVisible(const std::wstring& guid, bool visible);

signals:
    void opened(bool ok);

private:
    // A file dialog of several files with the placement group; item is the
    // chosen placement item (-1 when none). Empty when cancelled.
    QStringList askFilesWithPlacement(const QString& title, const QString& filter,
                                      const QString& suffix, int& item);
    // Reads a file through the format table's reader into the database.
    // With replace the entities of the open model leave once the new ones
    // are in; a refused file leaves the model and its GUID index as they
    // were and tells the user which file and why.
    bool load(const QString& path, bool replace, int placementMode, orvista::LoadResult& result);
    // Unpacks and reads a project into the working database; projects of
    // the older layout bring their meshes in meshes.
    bool openContainer(const QString& path, std::vector<orvista::MeshEntity>& meshes,
                       orvista::ProjectIndexContent& index, orvista::ProjectIndexSections& found,
                       bool& inDatabase);
    // The project's index as the panes hold it now: their sections' texts.
    orvista::ProjectIndexContent indexContent() const;
    // An opened project's viewpoints and roams go to their panes, and its
    // coordinate system is the program's (a section the index lacks leaves
    // its part as it was). Its documents come back from the entities.
    void takeIndex(orvista::ProjectIndexContent& index, const orvista::ProjectIndexSections& found);
    // Reads an object-database file into the working database; treeXml
    // becomes the classification it keeps.
    bool openDatabaseFile(const QString& path, std::wstring& treeXml);
    // Frees the selection before the database's content goes.
    void releaseSelection();
    // The working database was read whole from a file: its entities are the
    // model's, indexed by GUID.
    void adoptDatabase(const std::wstring& treeXml);
    // A project of the older layout: its meshes become the model.
    void takeMeshSet(const std::vector<orvista::MeshEntity>& meshes, const std::wstring& treeXml);
    // The model just taken in: its tree shown, drawn.
    void showNewModel(const std::wstring& treeXml);
    // Erases the entities and forgets their GUIDs.
    void erase(const std::vector<DbObjectId>& ids);
    void fail(const QString& path, const QString& reason);
    // A pipe, socket or device named like a model is refused, with a
    // message: reading one may never end. True when refused.
    bool refuseSpecialFile(const QString& path);

    class ChangeWatch;
    // A model the document had left as it was keeps its state of changes.
    class KeepModified;

    ShellApp* m_app;
    std::unique_ptr<ProgramLoadHost> m_host;
    // Registered with the working database, which deletes it should it go
    // first (it says goodbye).
    ChangeWatch* m_watch = nullptr;
    VyDbDatabase* m_watched = nullptr;
    bool m_modified = false;
    QString m_path;
    QString m_title;
    QString m_lastError;
    bool m_busy = false;
    int m_loadToken = 0;
};
