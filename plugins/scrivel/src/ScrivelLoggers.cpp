// The log writers and the module entry of the logging module.
#include "ScrivelLoggers.h"

#include "VyRxClass.h"
#include "VyRxDynamicLinker.h"
#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

#include <chrono>
#include <cstdio>
#include <ctime>

// Turns log calls into single lines of a file. A subLog call goes through messagePart, which
// builds the escaped text, to the stream's writeLine, which stamps and flushes it under that
// stream's lock. Nothing is written until one of the open calls succeeds, and lines sent before
// that or after close are dropped. The second writer takes the same calls without touching a file.
// The module entry registers both classes on load; on unload it has the front release its loggers
// before the classes are removed.
VYRX_DEFINE_BARE_MEMBERS(CLoggerWrapper, WqLogger);
VYRX_DEFINE_BARE_MEMBERS(CLog4PlusWrapper, WqLogger);

namespace {

struct LocalTime {
    std::tm parts{};
    int milliseconds = 0;
};

LocalTime now()
{
    const auto stamp = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(stamp);
    LocalTime t;
    // Fills the caller's own structure. Each stream has its own lock, so two loggers can be here
    // at once and must not share a static buffer as localtime would.
    localtime_r(&seconds, &t.parts);
    // Milliseconds since the epoch, cut to the part within the second: 1714999987045 gives 45,
    // which writeLine prints as 045.
    t.milliseconds = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(stamp.time_since_epoch()).count() %
        1000);
    return t;
}

// The name of the running program without its folder and extension.
std::wstring programName()
{
    std::wstring name = vyplat::fileNamePart(vyplat::executablePath());
    // Only the last extension is cut: "tool.v2.bin" gives "tool.v2", and a name without a dot
    // stays whole.
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos)
        name.resize(dot);
    return name;
}

} // namespace

// ---- the stream --------------------------------------------------------------------

CLogFileStream::~CLogFileStream() { close(); }

bool CLogFileStream::open(const std::wstring& path)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Closed in place rather than through close(), which would lock m_lock a second time on the
    // same thread.
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    // An empty path leaves m_file null and so reports failure. A null path given to the logger and
    // a missing state folder both arrive here as an empty path.
    if (!path.empty())
        m_file = vyplat::openFileNoFollow(path, "a");
    return m_file != nullptr;
}

void CLogFileStream::close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // The check and the reset let close run more than once, as it does when a logger is closed and
    // then destroyed.
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void CLogFileStream::flush()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_file)
        std::fflush(m_file);
}

bool CLogFileStream::isOpen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_file != nullptr;
}

void CLogFileStream::writeLine(const std::string& text)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_file)
        return;
    // Read while the lock is held, so stamps follow the order of the lines. Read earlier, a thread
    // kept waiting could write an older time below a newer one.
    const LocalTime t = now();
    char stamp[128];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 4 print as 2024/05.
    std::snprintf(stamp, sizeof stamp, "%4d/%02d/%02d %02d:%02d:%02d:%03d", t.parts.tm_year + 1900,
                  t.parts.tm_mon + 1, t.parts.tm_mday, t.parts.tm_hour, t.parts.tm_min,
                  t.parts.tm_sec, t.milliseconds);
    std::fputs(stamp, m_file);
    std::fputs("  ", m_file);
    std::fwrite(text.data(), 1, text.size(), m_file);
    std::fputc('\n', m_file);
    std::fflush(m_file);
}

// ---- CLoggerWrapper ------------------------------------------------------------------

CLoggerWrapper::CLoggerWrapper() : m_stream(new CLogFileStream) {}

CLoggerWrapper::~CLoggerWrapper() { close(); }

bool CLoggerWrapper::open(const wchar_t* path)
{
    return m_stream->open(path ? std::wstring(path) : std::wstring());
}

bool CLoggerWrapper::open() { return m_stream->open(defaultPath()); }

void CLoggerWrapper::flush() { m_stream->flush(); }

void CLoggerWrapper::close() { m_stream->close(); }

bool CLoggerWrapper::isEnabledFor(int) const { return true; }

std::wstring CLoggerWrapper::defaultPath() const
{
    const std::wstring folder = vyplat::userStateFolder();
    if (folder.empty())
        return std::wstring();
    // The time is read anew on each call, so two calls in different seconds name different files.
    const LocalTime t = now();
    wchar_t stamp[32];
    std::swprintf(stamp, 32, L"%4d%02d%02d_%02d%02d%02d", t.parts.tm_year + 1900,
                  t.parts.tm_mon + 1, t.parts.tm_mday, t.parts.tm_hour, t.parts.tm_min,
                  t.parts.tm_sec);
    std::wstring category = Category();
    // The category names a file in the folder, nothing beside it.
    for (wchar_t& c : category)
        if (c == L'/' || c == L'\\')
            c = L'_';
    // No separator is added after the folder, so it must already end in one. Program "tool" with
    // process 42 and category "sys" gives a name such as 20240506_140307_tool_PID42_sys.log.
    return folder + stamp + L"_" + programName() + L"_PID" +
           std::to_wstring(vyplat::currentProcessId()) + L"_" + category + L".log";
}

const char* CLoggerWrapper::levelName(int level)
{
    switch (level) {
    case 1:
        return "oper";
    case 2:
        return "fatal";
    case 3:
        return "error";
    case 4:
        return "warn";
    case 5:
        return "notice";
    case 6:
        return "info";
    default:
        return "debug";
    }
}

std::string CLoggerWrapper::messagePart(int level, const char* file, int line, const char* function,
                                        const char* message)
{
    // Line ends at the end are removed before escaping; afterwards they would be ordinary
    // characters that this loop could not find.
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    const std::string head = "[" + std::string(levelName(level)) + ":" + std::to_string(level) +
                             "], [" + (file ? file : "") + ":" + std::to_string(line) + ":" +
                             (function ? function : "") + "]----";
    return head + escaped;
}

void CLoggerWrapper::subLog(int level, const char* file, int line, const char* function,
                            const char* message)
{
    // Composed per call, so callers on several threads never share a buffer.
    m_stream->writeLine(messagePart(level, file, line, function, message));
}

void CLoggerWrapper::subLog(int level, const char* file, int line, const char* function,
                            const wchar_t* message)
{
    const std::string narrow = vyplat::wideToAnsi(message ? message : L"");
    subLog(level, file, line, function, narrow.c_str());
}

// ---- CLog4PlusWrapper ------------------------------------------------------------------

CLog4PlusWrapper::CLog4PlusWrapper() = default;
CLog4PlusWrapper::~CLog4PlusWrapper() = default;

bool CLog4PlusWrapper::open() { return true; }

void CLog4PlusWrapper::close() {}

bool CLog4PlusWrapper::isEnabledFor(int) const { return true; }

// ---- module entry ------------------------------------------------------------------------

extern "C" SCRIVEL_API int vyrxEntryPoint(int32_t message, void*)
{
    try {
        if (message == kVyRxLoadModule) {
            CLog4PlusWrapper::rxInit();
            CLoggerWrapper::rxInit();
            vyRxBuildClassHierarchy();
        } else if (message == kVyRxUnloadModule) {
            // The front's loggers may be objects of these classes, whose code
            // leaves with the module: they go first.
            WqLogger::releaseLoggers();
            deleteVyRxClass(CLog4PlusWrapper::desc());
            deleteVyRxClass(CLoggerWrapper::desc());
        }
    } catch (...) {
        // Registration failures leave the classes unregistered.
    }
    return 0;
}
