#pragma once
// The program's one document: which files may be opened, the model that is
// open (kept whole until a new one has been read), saving and reopening the
// project container, and closing the model.
#include "orvista/LoadFile.h"
#include "orvista/ModelStore.h"

#include <QObject>
#include <QString>

class MainFrame;
class OrvistaApp;

class Document : public QObject {
    Q_OBJECT
public:
    explicit Document(OrvistaApp* app);

    orvista::ModelStore& store() { return m_store; }
    const QString& path() const { return m_path; }
    const QString& title() const { return m_title; }
    bool busy() const { return m_busy; }
    const QString& lastError() const { return m_lastError; }

    // Opens a model file or a project container. A file that cannot be read
    // leaves the open model as it was and tells the user which file and why.
    bool open(const QString& path);
    // Adds a model file to the open model with a placement mode (0-4).
    bool append(const QString& path, int placementMode);
    // Saves the whole model as a project container (.vypx).
    bool save(const QString& path);
    bool saveInteractive();
    void closeModel();

    uint64_t findEntity(std::wstring guid) const;
    void setEntityVisible(const std::wstring& guid, bool visible);

signals:
    void opened(bool ok);

private:
    orvista::LoadResult runLoader(orvista::ModelStore& target, const QString& path, int mode);
    bool openContainer(const QString& path, orvista::ModelStore& fresh, std::wstring& treeXml);
    void replaceModel(orvista::ModelStore&& fresh, const std::wstring& treeXml);
    void fail(const QString& path, const QString& reason);
    void rebuildGuidIndex();

    OrvistaApp* m_app;
    orvista::ModelStore m_store;
    QString m_path;
    QString m_title;
    QString m_lastError;
    bool m_busy = false;
    int m_loadToken = 0;
};
