#pragma once
// The fixed side of a load: what a reader asks of the program it runs in,
// whatever the format. Progress and cancel, messages and questions for the
// user, the log, the program's settings, and the budget of a model file's
// SQL statements. What one format alone asks of the program is that
// format's port, declared in its reader's folder (LoadHost::port). A
// program implements it once; without one (tests, tools) the defaults show
// nothing, ask nothing and answer the defaults of the settings.
#include <cstdint>
#include <functional>
#include <string>

#include "orvista/SqliteGuard.h"
#include "vyplat/CString.h"

class LoadContext {
public:
    virtual ~LoadContext() = default;

    // ---- progress and cancel -----------------------------------------------------
    // Progress protocol: step 0 begins a run of `count` steps, steps 1..n
    // carry a text, step -1 ends the display.
    virtual void progress(int /*step*/, int /*count*/, const CString& /*text*/) {}
    // Whether the user asked to stop the load under way (a reader of many
    // steps asks between them).
    virtual bool cancelRequested() { return false; }
    // Whether runBeside runs its work on a thread of its own.
    virtual bool offersThreadBeside() const { return false; }
    // Runs `work` and returns when it ended. A context that offers a thread
    // beside runs it there, while the calling thread keeps the program's
    // window turning and calls `turn` now and then; `work` may then call
    // progress and cancelRequested of the context and newGuid of the sink
    // (only these) from its thread. By default `work` runs on the calling
    // thread and `turn` never.
    virtual void runBeside(const std::function<void()>& work, const std::function<void()>& /*turn*/)
    {
        work();
    }
    // A long run of steps on the calling thread lets the program's window
    // turn between them (now and then, not at every call).
    virtual void breathe() {}

    // ---- the user and the log ----------------------------------------------------
    // A message box (caption "错误", "提示" or "警告").
    virtual void message(const CString& /*text*/, const CString& /*caption*/) {}
    // A yes/no question with the warning icon; true for yes. Without a user
    // the answer is no.
    virtual bool confirm(const CString& /*text*/, const CString& /*caption*/) { return false; }
    // A line for the log: what a reader left out and why.
    virtual void log(const CString& /*line*/) {}

    // ---- configuration -----------------------------------------------------------
    // Keys of the program's configuration file (Config/Config.ini).
    virtual int configInt(const CString& /*section*/, const CString& /*key*/, int defaultValue)
    {
        return defaultValue;
    }
    virtual CString configText(const CString& /*section*/, const CString& /*key*/,
                               const CString& defaultValue)
    {
        return defaultValue;
    }
    // Steps one statement on a model file may run before the file is taken
    // as damaged.
    virtual int64_t sqlStepBudget() { return orvista::SqliteGuard::kDefaultStepBudget; }
};
