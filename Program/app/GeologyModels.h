#pragma once
// The geology models of the open document: a .qnqmd file is read into the
// framework's working database as triangle-mesh shapes, its item tree goes
// to the classification pane, and its entities leave the database again
// when another model replaces it or the model is closed.
#include "GeoShapeHost.h"

#include <QObject>
#include <QString>

#include <vector>

#include <QElapsedTimer>

class OrvistaApp;

// The program's host of a load: the shape library's entities and GUID
// index; the user is told through the main frame, the settings come from
// the program's configuration, route lines become roams.
class ProgramLoadHost : public GeoShapeHost {
public:
    explicit ProgramLoadHost(OrvistaApp* app) : m_app(app) {}

    void progress(int step, int count, const CString& text) override;
    void message(const CString& text, const CString& caption) override;
    void log(const CString& line) override;
    int configInt(const CString& section, const CString& key, int defaultValue) override;
    void setProjectName(const CString& name) override;
    void importRouteLine(const CString& code, const std::vector<QnGePoint>& points) override;

    // Progress reaches the window only while a load shows it.
    void showProgress(bool on);
    // The refusal of the last load ("" when none).
    const QString& lastError() const { return m_lastError; }
    void clearError() { m_lastError.clear(); }

private:
    OrvistaApp* m_app;
    bool m_showsProgress = false;
    QElapsedTimer m_clock;
    QString m_lastError;
};

class GeologyModels : public QObject {
    Q_OBJECT
public:
    explicit GeologyModels(OrvistaApp* app);
    ~GeologyModels() override;

    // Reads the model with the progress display. With replace the entities
    // of earlier geology models leave the database once the new one is in.
    // False when the model was refused or the framework has no working
    // database (the user was told why); nothing changed then.
    // A model that loads leaves its progress running (the window and the
    // status bar): the caller builds its tree and ends the progress once the
    // model is drawn. A refused one ends it here.
    bool load(const QString& path, bool replace, CString& treeXml, std::vector<DbObjectId>& ids);
    // Erases every geology entity and forgets their GUIDs.
    void clear();
    // The database went away with the framework: only forget.
    void forgetDatabase();
    // Takes the entities of a database read from a project as the geology
    // models' own (by GUID), so that they leave with the next model.
    void adopt(VyDbDatabase* database, const std::vector<std::pair<CString, DbObjectId>>& entities);

    ProgramLoadHost& host() { return m_host; }
    const std::vector<DbObjectId>& entities() const { return m_entities; }
    const GeoLoadReport& lastReport() const { return m_report; }
    const QString& lastError() const { return m_lastError; }

private:
    void erase(const std::vector<DbObjectId>& ids);

    OrvistaApp* m_app;
    VyDbDatabase* m_database = nullptr; // where the entities are
    ProgramLoadHost m_host;
    std::vector<DbObjectId> m_entities;
    GeoLoadReport m_report;
    QString m_lastError;
};
