#pragma once
// The framework client: the one process-wide object that owns what the
// framework makes (graphics client with the loaded graphics modules and the
// document manager, the framework's own module linker, the start-up
// database, the per-document client records, the single-document flag and
// the colour ramp), and the per-document client record VyRxDocClient.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DbObjectId.h"
#include "MyClient.h"
#include "resbuf.h"
#include "OrvandelixExport.h"

class QnGsClient;
class VyApDocument;
class VyDbDatabase;
class VyRxDynamicLinker;

// An auto-reset event: set() wakes one waiter and clears itself.
class ORVANDELIX_API VyAutoResetEvent {
public:
    void set();
    void reset();
    // Waits until set; clears the event.
    void wait();
    bool isSet();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_set = false;
};

// The record of one framework document.
class ORVANDELIX_API VyRxDocClient {
public:
    VyRxDocClient();
    // Stops the timer and the worker (joined) before anything is freed.
    ~VyRxDocClient();
    VyRxDocClient(const VyRxDocClient&) = delete;
    VyRxDocClient& operator=(const VyRxDocClient&) = delete;

    // Empties the six sets and the pick list and clears the application
    // name; point, timer, worker and locks stay.
    void reset();

    // Starts the 800 ms timer (on the program's UI thread, through its
    // application object) and the worker thread.
    void start();
    // Kills the timer, tells the worker to end, wakes it and joins it.
    void stop();
    // Wakes the worker: reset, then set the event.
    void wake();

    std::vector<DbObjectId> pickList;
    std::set<DbObjectId> selectionSet;
    std::set<DbObjectId> hideSet;
    std::set<DbObjectId> unselectionSet;
    std::set<DbObjectId> unhideSet;
    std::set<DbObjectId> winkSet;
    std::set<DbObjectId> unwinkSet;
    double point[3] = {0.0, 0.0, 0.0};
    // Serialises opening objects by id with the hand-over of pending
    // changes. Lock order: documentMutex first, then this.
    std::recursive_mutex criticalSection;
    // The registered application name (acdbRegApp, acedGetAppName) while
    // this is the current document.
    wchar_t appName[kRegAppNameChars] = {};
    uintptr_t timerId = 0; // 0: no timer
    // The document mutex (acedGetCurrentMutex): every frame of the
    // graphics module and every hand-over run inside it.
    std::recursive_mutex documentMutex;
    VyAutoResetEvent event;

private:
    void workerLoop();

    bool m_stop = false; // guarded by the event's wake-up protocol
    std::mutex m_stopMutex;
    std::thread m_worker;
};

class ORVANDELIX_API VyRxClient : public MyClient {
public:
    VyRxClient();
    ~VyRxClient() override;
    VyRxClient(const VyRxClient&) = delete;
    VyRxClient& operator=(const VyRxClient&) = delete;

    QnGsClient* gsClient() const { return m_gsClient; }
    VyDbDatabase* startupDatabase() const { return m_startupDb; }
    void setStartupDatabase(VyDbDatabase* db) { m_startupDb = db; }
    VyRxDynamicLinker* clientLinker() const { return m_linker; }
    void setClientLinker(VyRxDynamicLinker* linker) { m_linker = linker; }
    int32_t singleDocument() const { return m_singleDocument; }
    void setSingleDocument(int32_t flag) { m_singleDocument = flag; }

    // The record of a document, or null.
    VyRxDocClient* documentClient(const VyApDocument* document) const;
    // Makes and starts the record of a document (replacing none).
    VyRxDocClient* createDocumentClient(VyApDocument* document);
    // Stops the record's timer and worker (joined), then deletes it.
    void removeDocumentClient(const VyApDocument* document);
    int documentClientCount() const;

private:
    QnGsClient* m_gsClient = nullptr;
    VyDbDatabase* m_startupDb = nullptr;
    VyRxDynamicLinker* m_linker = nullptr;
    std::map<const VyApDocument*, VyRxDocClient*> m_docClients;
    mutable std::mutex m_docClientsMutex;
    int32_t m_singleDocument = 0;
};

ORVANDELIX_API VyRxClient* GetOrCreateVyRxClient();

// The record of the current document, or null.
ORVANDELIX_API VyRxDocClient* vyCurrentDocClient();
// The document mutex of the current document's record; null when there is
// no document manager, no current document or no record. Recursive: the
// thread that holds it may take it again.
ORVANDELIX_API std::recursive_mutex* acedGetCurrentMutex();
