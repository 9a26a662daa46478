/*
 * Keeps a process-wide list of loggers, found by class name and category, and turns printf-style
 * calls into one finished message for subLog. getInstance returns a listed logger or makes one by
 * class name, falling back to the base class, whose output methods do nothing. It does not open
 * what it makes; the system and operation loggers are opened when first asked for and then cached.
 * One recursive lock guards the list, the cached pointers and the formatting. The list owns the
 * loggers, so pointers handed out earlier are dead after releaseLoggers.
 */
#include "WqLogger.h"

#include <cstdarg>
#include <cstring>
#include <cwchar>
#include <mutex>

#include "VyRxClass.h"
#include "WqArray.h"

VYRX_DEFINE_BARE_MEMBERS(WqLogger, VyRxObject);

namespace {

// Class-wide state of the front. Made once and never destroyed, so that a
// report sent while the process winds down still finds it.
struct LoggerFront {
    WqArray<WqLogger*> loggers{0, 8}; // in order of creation
    // This and operationLogger only point at entries of loggers; they own nothing and must be
    // reset whenever the list is emptied.
    WqLogger* sysLogger = nullptr;
    WqLogger* operationLogger = nullptr;
    std::recursive_mutex lock; // the writer may log from its own subLog
};

LoggerFront& front()
{
    // Initialisation of a local static runs once, even when several threads make the first call
    // together.
    static LoggerFront* state = new LoggerFront;
    return *state;
}

// Copies up to kNameChars - 1 characters and terminates.
void copyName(wchar_t (&field)[WqLogger::kNameChars], const wchar_t* text)
{
    // Clearing the whole field supplies the terminator, which wcsncpy does not write when the text
    // fills the space it is given.
    std::wmemset(field, 0, WqLogger::kNameChars);
    if (text)
        std::wcsncpy(field, text, WqLogger::kNameChars - 1);
}

// The field equals the text as it would be stored.
bool sameName(const wchar_t* field, const wchar_t* text)
{
    // Compares no more than copyName stores, so an overlong name still finds its shortened copy.
    // Names that differ only beyond kNameChars - 1 characters therefore share a logger. Null
    // counts as an empty name.
    return std::wcsncmp(field, text ? text : L"", WqLogger::kNameChars - 1) == 0;
}

// slot selects which cached pointer of the front to use. If no logger could be made the slot stays
// null and the next call tries again.
WqLogger* cachedLogger(WqLogger* LoggerFront::*slot, const wchar_t* category)
{
    LoggerFront& f = front();
    std::lock_guard<std::recursive_mutex> guard(f.lock);
    if (!(f.*slot)) {
        WqLogger* logger = WqLogger::getInstance(L"CLoggerWrapper", category);
        // Stored before open(), so that a request for the same logger made from within open()
        // finds it instead of opening it again.
        f.*slot = logger;
        if (logger)
            logger->open();
    }
    return f.*slot;
}

} // namespace

WqLogger::WqLogger() = default;

// A copy is not entered in the list, so releaseLoggers does not delete it; whoever makes it owns
// it.
WqLogger::WqLogger(const WqLogger& other)
    : VyRxObject(other),
      m_narrowMessage(other.m_narrowMessage),
      m_wideMessage(other.m_wideMessage)
{
    std::wmemcpy(m_className, other.m_className, kNameChars);
    std::wmemcpy(m_category, other.m_category, kNameChars);
    std::memcpy(m_levelText, other.m_levelText, kLevelChars);
}

WqLogger& WqLogger::operator=(const WqLogger& other)
{
    if (this != &other) {
        VyRxObject::operator=(other);
        std::wmemcpy(m_className, other.m_className, kNameChars);
        std::wmemcpy(m_category, other.m_category, kNameChars);
        m_narrowMessage = other.m_narrowMessage;
        m_wideMessage = other.m_wideMessage;
        std::memcpy(m_levelText, other.m_levelText, kLevelChars);
    }
    return *this;
}

WqLogger::~WqLogger() = default;

// The base is a silent logger: it never opens, drops each message and reports all levels as
// enabled. log() does not ask isEnabledFor itself.
bool WqLogger::open(const wchar_t*) { return false; }
bool WqLogger::open() { return false; }
void WqLogger::flush() {}
void WqLogger::close() {}
bool WqLogger::isEnabledFor(int) const { return true; }
void WqLogger::subLog(int, const char*, int, const char*, const wchar_t*) {}
void WqLogger::subLog(int, const char*, int, const char*, const char*) {}

// The lock is held from the search to the append, so two threads asking for the same names cannot
// both create a logger.
WqLogger* WqLogger::getInstance(const wchar_t* className, const wchar_t* category)
{
    LoggerFront& f = front();
    std::lock_guard<std::recursive_mutex> guard(f.lock);
    for (int i = 0; i < f.loggers.length(); ++i) {
        WqLogger* logger = f.loggers[i];
        if (sameName(logger->m_className, className) && sameName(logger->m_category, category))
            return logger;
    }

    VyRxObject* made = nullptr;
    WqNewObject(made, className ? className : L"");
    WqLogger* logger = WqLogger::cast(made);
    if (!logger) {
        // Not registered, or a class that is no logger: the silent base.
        delete made;
        logger = new WqLogger;
    }
    // Growth is judged by comparing the length before and after the append.
    const int before = f.loggers.length();
    f.loggers.append(logger);
    if (f.loggers.length() == before) {
        // The list could not grow: no logger rather than one nobody frees.
        delete logger;
        return nullptr;
    }
    // The requested class name is stored even when the silent base stands in for it. Later
    // requests with these names then get that same object, even if the class has been registered
    // since, until releaseLoggers empties the list.
    copyName(logger->m_className, className);
    copyName(logger->m_category, category);
    return logger;
}

WqLogger* WqLogger::getSysLogger() { return cachedLogger(&LoggerFront::sysLogger, L"sys"); }

WqLogger* WqLogger::getOperationLogger()
{
    return cachedLogger(&LoggerFront::operationLogger, L"oper");
}

void WqLogger::flushLoggers()
{
    LoggerFront& f = front();
    std::lock_guard<std::recursive_mutex> guard(f.lock);
    // The length is read again on each pass, so a logger added by a flush is flushed too.
    for (int i = 0; i < f.loggers.length(); ++i)
        f.loggers[i]->flush();
}

void WqLogger::releaseLoggers()
{
    LoggerFront& f = front();
    std::lock_guard<std::recursive_mutex> guard(f.lock);
    // Detach the list first: a writer's destructor may report once more.
    WqArray<WqLogger*> doomed(f.loggers);
    f.loggers.setLogicalLength(0);
    // Without this reset cachedLogger would hand out a deleted logger. A destructor that asks for
    // one below gets a new logger, which enters the emptied list and is left for a later release.
    f.sysLogger = nullptr;
    f.operationLogger = nullptr;
    for (int i = 0; i < doomed.length(); ++i)
        delete doomed[i];
}

void WqLogger::log(int level, const char* file, int line, const char* function, const char* format,
                   ...)
{
    // Held through subLog because the text passed on lives in the member buffer, which another
    // thread would otherwise reformat. A writer that keeps the text needs its own copy.
    std::lock_guard<std::recursive_mutex> guard(front().lock);
    va_list ap;
    va_start(ap, format);
    m_narrowMessage.FormatV(format, ap);
    va_end(ap);
    subLog(level, file, line, function, m_narrowMessage.GetString());
}

// Formats into a buffer of its own, apart from the narrow one; file and function stay narrow.
void WqLogger::log(int level, const char* file, int line, const char* function,
                   const wchar_t* format, ...)
{
    std::lock_guard<std::recursive_mutex> guard(front().lock);
    va_list ap;
    va_start(ap, format);
    m_wideMessage.FormatV(format, ap);
    va_end(ap);
    subLog(level, file, line, function, m_wideMessage.GetString());
}

// Levels not listed read as "debug". The result points into this logger and is overwritten by the
// next call on it.
const char* WqLogger::LogLevel_str(int level)
{
    const char* text = "debug";
    switch (level) {
    case kOper:
        text = "oper";
        break;
    case kFatal:
        text = "fatal";
        break;
    case kError:
        text = "error";
        break;
    case kWarn:
        text = "warn";
        break;
    case kNotice:
        text = "notice";
        break;
    case kInfo:
        text = "info";
        break;
    default:
        break;
    }
    // Clearing first and copying at most kLevelChars - 1 keeps the text terminated.
    std::memset(m_levelText, 0, kLevelChars);
    std::strncpy(m_levelText, text, kLevelChars - 1);
    return m_levelText;
}
