#pragma once
// The log writers of the logging module: CLoggerWrapper writes time-stamped
// lines to one file per logger, CLog4PlusWrapper accepts every call and
// writes nothing. The framework's logger front creates them by class name.
//
// A line of the log file:
//
//   2024/05/06 14:03:07:045  [error:3], [<source file>:650:<Class::Function>]----<message>
//
// Line ends inside a message are written as the two characters \n (\r), and
// line ends at its end are dropped, so every message is one line.
#include "ScrivelExport.h"
#include "WqLogger.h"

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

// The open file of one logger and the lock its lines are written under.
class SCRIVEL_API CLogFileStream {
public:
    CLogFileStream() = default;
    ~CLogFileStream();
    CLogFileStream(const CLogFileStream&) = delete;
    CLogFileStream& operator=(const CLogFileStream&) = delete;

    // Closes the file held, then opens the path for appending (created with
    // mode 0600, a symbolic link refused, closed on exec); false, with the
    // stream closed, when it cannot be opened.
    bool open(const std::wstring& path);
    void close();
    void flush();
    bool isOpen();
    // Writes the time stamp, two blanks, the text and a line end, and flushes,
    // all under the lock. Dropped while no file is open.
    void writeLine(const std::string& text);

private:
    std::mutex m_lock;
    FILE* m_file = nullptr;
};

class SCRIVEL_API CLoggerWrapper : public WqLogger {
public:
    VYRX_DECLARE_MEMBERS(CLoggerWrapper);
    CLoggerWrapper();
    ~CLoggerWrapper() override;

    // Opens the path for appending; the real outcome.
    bool open(const wchar_t* path) override;
    // Opens the logger's own file (defaultPath()); the real outcome.
    bool open() override;
    void flush() override;
    void close() override;
    bool isEnabledFor(int level) const override;
    void subLog(int level, const char* file, int line, const char* function,
                const wchar_t* message) override;
    void subLog(int level, const char* file, int line, const char* function,
                const char* message) override;

    // <user state folder>/<yyyyMMdd_hhmmss>_<executable>_PID<pid>_<category>.log;
    // empty when there is no state folder.
    std::wstring defaultPath() const;

    // The message part of a line: "[%s:%d], [%s:%d:%s]----%s" from the level
    // name and number, source file, line, function and the message (line ends
    // escaped as above).
    static std::string messagePart(int level, const char* file, int line, const char* function,
                                   const char* message);
    // The level's name: oper, fatal, error, warn, notice, info, else debug.
    static const char* levelName(int level);

private:
    std::unique_ptr<CLogFileStream> m_stream;
};

class SCRIVEL_API CLog4PlusWrapper : public WqLogger {
public:
    VYRX_DECLARE_MEMBERS(CLog4PlusWrapper);
    CLog4PlusWrapper();
    ~CLog4PlusWrapper() override;

    bool open() override;
    void close() override;
    bool isEnabledFor(int level) const override;
    void subLog(int, const char*, int, const char*, const wchar_t*) override {}
    void subLog(int, const char*, int, const char*, const char*) override {}
};

// Message 1 registers CLog4PlusWrapper and CLoggerWrapper; message 2 removes
// them. Answers 0.
extern "C" SCRIVEL_API int vyrxEntryPoint(int32_t message, void* module);
