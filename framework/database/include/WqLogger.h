#pragma once
// WqLogger: the logging front of the framework.
//
// The framework writes no log file itself. The writer is a class of the
// logging plug-in, registered by name ("CLoggerWrapper", derived from
// WqLogger), which the front creates through the class registry when a
// logger is first asked for. The front keeps one logger per pair (class
// name, category), formats messages and hands them to the writer's virtual
// subLog. When no writer class is registered, the front hands out a plain
// WqLogger, which accepts every call and writes nothing.
//
// Reporting an error, as every library does:
//
//   WqLogger* logger = WqLogger::getSysLogger();
//   if (logger && logger->isEnabledFor(WqLogger::kError))
//       logger->log(WqLogger::kError, __FILE__, __LINE__, "function",
//                   L"text %d\n", value);
//
// The class-wide list of loggers and each log call are guarded by one lock
// of the front, so reports may come from any thread.
#include "OrvandelixExport.h"
#include "VyRxObject.h"
#include "vyplat/CString.h"

class ORVANDELIX_API WqLogger : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(WqLogger);

    // Levels; any other value is a debug message.
    enum Level : int {
        kOper = 1,
        kFatal = 2,
        kError = 3,
        kWarn = 4,
        kNotice = 5,
        kInfo = 6,
        kDebug = 7,
    };

    // Characters of the class name and category, terminator included.
    static constexpr int kNameChars = 64;
    // Characters of the level text, terminator included.
    static constexpr int kLevelChars = 16;

    WqLogger();
    WqLogger(const WqLogger& other);
    WqLogger& operator=(const WqLogger& other);
    ~WqLogger() override;

    // --- the writer's operations (the base accepts each and does nothing) --
    // Opens the given file; the base opens nothing and answers false.
    virtual bool open(const wchar_t* path);
    // Opens the writer's own file; the base opens nothing and answers false.
    virtual bool open();
    virtual void flush();
    virtual void close();
    // The base is enabled for every level.
    virtual bool isEnabledFor(int level) const;
    virtual void subLog(int level, const char* file, int line, const char* function,
                        const wchar_t* message);
    virtual void subLog(int level, const char* file, int line, const char* function,
                        const char* message);

    // --- the front ------------------------------------------------------------
    // The logger for (class name, category): the first one made for that
    // pair (exact comparison of both texts, each taken up to 63 characters),
    // else a new object of the named class, or a plain WqLogger when that
    // class is not registered or is no WqLogger. A new logger is kept in the
    // list but not opened. Null texts count as empty. Null only when memory
    // runs out.
    static WqLogger* getInstance(const wchar_t* className, const wchar_t* category);
    // The logger for ("CLoggerWrapper", "sys"), opened once when it is first
    // asked for, and kept.
    static WqLogger* getSysLogger();
    // The same for ("CLoggerWrapper", "oper").
    static WqLogger* getOperationLogger();
    // Flushes every logger of the list.
    static void flushLoggers();
    // Deletes every logger of the list and forgets the system and operation
    // loggers; the next request makes new ones.
    static void releaseLoggers();

    // printf-style formatting (C locale) into the logger's message, handed
    // to the narrow or the wide subLog with the level, file, line and
    // function unchanged.
    void log(int level, const char* file, int line, const char* function, const char* format, ...)
        __attribute__((format(printf, 6, 7)));
    void log(int level, const char* file, int line, const char* function, const wchar_t* format,
             ...);

    // --- for writers ------------------------------------------------------
    // The level's text ("oper", "fatal", "error", "warn", "notice", "info",
    // else "debug"), kept in the logger and answered.
    const char* LogLevel_str(int level);
    const wchar_t* Category() const { return m_category; }
    const wchar_t* LoggerName() const { return m_className; }

    // The last messages formatted by the narrow and the wide log.
    const CStringA& narrowMessage() const { return m_narrowMessage; }
    const CString& wideMessage() const { return m_wideMessage; }

private:
    wchar_t m_className[kNameChars] = {};
    wchar_t m_category[kNameChars] = {};
    CStringA m_narrowMessage;
    CString m_wideMessage;
    char m_levelText[kLevelChars] = {};
};
