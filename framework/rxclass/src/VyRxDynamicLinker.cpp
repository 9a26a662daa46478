// The dynamic linker, module records, the list reader and linker reactors.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "VyRxDynamicLinkerImp.h"
#include "vyplat/Debug.h"
#include "vyplat/Locale.h"
#include "vyplat/Module.h"
#include "vyplat/Text.h"

namespace {

void debugLine(const std::wstring& text) { OutputDebugStringW(text.c_str()); }

bool isBlankOrTab(wchar_t c) { return c == L' ' || c == L'\t'; }

} // namespace

// A name is accepted exactly when moduleFileName makes something of it; onLine uses this to turn
// away other lines of a list.
bool vyrxIsPlainModuleName(const std::wstring& name)
{
    return !vyplat::moduleFileName(name).empty();
}

// --- QnCfgReader -----------------------------------------------------------------

QnCfgReader::QnCfgReader() = default;
QnCfgReader::~QnCfgReader() = default;

// Reads a list line by line and hands each cleaned line to onLine. False means only that the file
// could not be opened; refused lines are counted, and a reader that stops early still gives true.
bool QnCfgReader::readFile(const wchar_t* path)
{
    if (!path || !*path)
        return false;
    FILE* f = std::fopen(vyplat::wideToUtf8(path).c_str(), "r");
    if (!f)
        return false;
    m_refusedLines = 0;
    std::string raw;
    bool more = true;
    while (more) {
        raw.clear();
        int ch = 0;
        bool hadLineFeed = false;
        // Reading by character keeps NUL bytes in the line, where the test below can find them.
        // The character is held in an int so that a byte 0xFF is not taken for EOF.
        while ((ch = std::fgetc(f)) != EOF) {
            if (ch == '\n') {
                hadLineFeed = true;
                break;
            }
            raw.push_back(static_cast<char>(ch));
        }
        // A file that ends with a line feed has no further line after it.
        if (ch == EOF && raw.empty() && !hadLineFeed)
            break;
        // The last line has no line feed but is still handled in this pass.
        if (ch == EOF)
            more = false;
        if (raw.find('\0') != std::string::npos) {
            ++m_refusedLines;
            continue;
        }
        // A carriage return before the line feed belongs to the line end.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        std::wstring line = vyplat::ansiToWide(raw);
        const size_t lf = hadLineFeed ? 1 : 0;
        // Lines under three characters are skipped, with the line feed counted. "ab" plus a line
        // feed makes 3 and is read; "ab" at the very end of the file makes 2 and is not.
        if (line.size() + lf < 3)
            continue;
        size_t start = 0;
        while (start < line.size() && isBlankOrTab(line[start]))
            ++start;
        std::wstring rest = line.substr(start);
        // A comment runs to the line end, also on a last line without one.
        if (rest.compare(0, 2, L"//") == 0)
            continue;
        // Text before a comment is kept: "a.dll // note" is cut to "a.dll " and loses its trailing
        // blank below.
        const size_t comment = rest.find(L"//");
        if (comment != std::wstring::npos)
            rest.resize(comment);
        while (!rest.empty() &&
               (isBlankOrTab(rest.back()) || rest.back() == L'\n' || rest.back() == L'\r'))
            rest.pop_back();
        // A line of blanks arrives here as an empty string, so onLine has to accept that.
        if (!onLine(rest.c_str()))
            break;
    }
    std::fclose(f);
    return true;
}

// --- VyRxDLinkerReactor ------------------------------------------------------------

VYRX_DEFINE_FULL_MEMBERS(VyRxDLinkerReactor, VyRxObject, 3071u);

VyRxDLinkerReactor::VyRxDLinkerReactor() = default;
VyRxDLinkerReactor::VyRxDLinkerReactor(const VyRxDLinkerReactor& other) : VyRxObject(other) {}
VyRxDLinkerReactor& VyRxDLinkerReactor::operator=(const VyRxDLinkerReactor&) { return *this; }
VyRxDLinkerReactor::~VyRxDLinkerReactor() = default;

namespace {
const wchar_t kStars[] = L"****************************";

// Joins name, stars and message into one debug line; a null name counts as empty.
void reactorLine(const wchar_t* name, const wchar_t* what)
{
    std::wstring text(name ? name : L"");
    text += kStars;
    text += what;
    text += L"\n";
    debugLine(text);
}
} // namespace

// These default handlers only write to the debug output. An override that doesn't call its base
// version silences the line.
void VyRxDLinkerReactor::rxAppWillBeLoaded(const wchar_t* name)
{
    reactorLine(name, L"\u5C06\u8981\u52A0\u8F7D\uFF01");
}
void VyRxDLinkerReactor::rxAppLoaded(const wchar_t* name)
{
    reactorLine(name, L"\u52A0\u8F7D\u6210\u529F\uFF01");
}
void VyRxDLinkerReactor::rxAppLoadAborted(const wchar_t* name)
{
    reactorLine(name, L"\u52A0\u8F7D\u5931\u8D25\uFF01");
}
void VyRxDLinkerReactor::rxAppWillBeUnloaded(const wchar_t* name)
{
    reactorLine(name, L"\u5C06\u8981\u5378\u8F7D\uFF01");
}
void VyRxDLinkerReactor::rxAppUnloaded(const wchar_t* name)
{
    reactorLine(name, L"\u5378\u8F7D\u6210\u529F\uFF01");
}
void VyRxDLinkerReactor::rxAppUnloadAborted(const wchar_t* name)
{
    reactorLine(name, L"\u5378\u8F7D\u5931\u8D25\uFF01");
}

// --- VyRxDynamicLinker -------------------------------------------------------------

VYRX_DEFINE_MEMBERS(VyRxDynamicLinker, VyRxObject);

VyRxDynamicLinker::VyRxDynamicLinker() = default;
VyRxDynamicLinker::VyRxDynamicLinker(const VyRxDynamicLinker& other) : VyRxObject(other) {}
VyRxDynamicLinker::VyRxDynamicLinker(VyRxDynamicLinker&& other) : VyRxObject(other) {}
VyRxDynamicLinker& VyRxDynamicLinker::operator=(const VyRxDynamicLinker&) { return *this; }
VyRxDynamicLinker& VyRxDynamicLinker::operator=(VyRxDynamicLinker&&) { return *this; }
VyRxDynamicLinker::~VyRxDynamicLinker() = default;

VyRxDynamicLinkerEx::~VyRxDynamicLinkerEx() = default;

// --- VyRxSysInfo ---------------------------------------------------------------------

VYRX_DEFINE_SHORT_MEMBERS(VyRxSysInfo, VyRxObject);

VyRxSysInfo::VyRxSysInfo() = default;
VyRxSysInfo::~VyRxSysInfo() = default;

// --- VyRxImpDynamicLinker ------------------------------------------------------------

VYRX_DEFINE_CREATABLE_MEMBERS(VyRxImpDynamicLinker, VyRxDynamicLinker, 29, 6, 1u,
                              L"VyRxImpDynamicLinker", L"\"\"");

namespace {
// Every live linker, so that a linker's peers forget it when it goes.
std::vector<VyRxImpDynamicLinker*>& liveLinkers()
{
    // Created when the first linker is constructed, and so completed before that linker is. A
    // static linker is therefore destroyed earlier than this list, and its destructor can still
    // use it.
    static std::vector<VyRxImpDynamicLinker*> linkers;
    return linkers;
}
} // namespace

VyRxImpDynamicLinker::VyRxImpDynamicLinker() { liveLinkers().push_back(this); }

VyRxImpDynamicLinker::~VyRxImpDynamicLinker()
{
    auto& live = liveLinkers();
    // The index moves on only when nothing was erased, because erasing shifts the next linker into
    // the current place.
    for (size_t i = 0; i < live.size();) {
        if (live[i] == this) {
            live.erase(live.begin() + static_cast<long>(i));
            continue;
        }
        if (live[i]->mpPeer == this)
            live[i]->mpPeer = nullptr;
        ++i;
    }
    // Deletes the records without calling FreeLibrary. Modules that should be unmapped must go
    // through freeAll first.
    clearRecords();
}

// The pointers are copied and the list is emptied before the first delete, so no look-up can meet
// a deleted record.
void VyRxImpDynamicLinker::clearRecords()
{
    WqArray<VyRxSysInfo*> records(mModules);
    mModules.setPhysicalLength(0);
    for (int i = 0; i < records.logicalLength(); ++i)
        delete records[i];
}

// Compares the whole recorded name without regard to case; a path and a bare file name are
// different records. Null gives -1.
int VyRxImpDynamicLinker::findRecord(const wchar_t* name) const
{
    if (!name)
        return -1;
    for (int i = 0; i < mModules.logicalLength(); ++i)
        if (vyrxKeysMatch(mModules[i]->mFileName.c_str(), name))
            return i;
    return -1;
}

// The pointer belongs to the record and ends with it, for example when the list is cleared.
const wchar_t* VyRxImpDynamicLinker::moduleNameAt(int32_t i)
{
    if (i < 0 || i >= mModules.logicalLength())
        return nullptr;
    return mModules[i]->mFileName.c_str();
}

VyRxDynamicLinkerEx::ModuleState VyRxImpDynamicLinker::moduleState(const wchar_t* moduleName)
{
    const int i = findRecord(moduleName);
    return i < 0 ? eNotListed : mModules[i]->mState;
}

// Turns one cleaned line into a record without loading anything; loadModuleList does that after
// the whole file is read. It returns true in each case, so one bad line doesn't stop the reading.
bool VyRxImpDynamicLinker::onLine(const wchar_t* line)
{
    const std::wstring text(line ? line : L"");
    if (text.empty())
        return true;
    // A heading needs at least three characters, such as "[a]". A '[' anywhere before the last ']'
    // is enough, so "x[1].dll" is passed over too.
    if (text.size() > 2) {
        const size_t close = text.rfind(L']');
        const size_t open = text.find(L'[');
        if (close != std::wstring::npos && open != std::wstring::npos && open < close)
            return true; // a section heading
    }
    // A repeated name keeps its first record, and with it the handle and state of a module already
    // loaded.
    if (findRecord(text.c_str()) >= 0)
        return true;
    if (!vyrxIsPlainModuleName(text)) {
        // Counted so that loadModuleList returns false at the end even if all the other modules
        // load.
        ++mLineFailures;
        debugLine(L"module list: \"" + text + L"\" is not a plain module name; skipped");
        return true;
    }
    auto* rec = new VyRxSysInfo;
    rec->mFileName = text;
    mModules.append(rec);
    return true;
}

// Loads the module of record i, tells the reactors and sends the module its start message. False
// means that it is not loaded.
bool VyRxImpDynamicLinker::loadRecord(int i)
{
    VyRxSysInfo* rec = mModules[i];
    // A copy is needed, because reactors called below may clear the list and delete the record.
    const std::wstring name = rec->mFileName;
    const std::wstring folder = vyplat::moduleFolder();
    rec->mFolder = folder;
    std::wstring fullPath;
    // The full path serves only the reactors' messages; LoadLibraryW is given the plain name.
    if (!vyplat::resolveModulePath(name, fullPath))
        fullPath = folder + name;

    mReactors.forEach([&](VyRxDLinkerReactor* r) { r->rxAppWillBeLoaded(fullPath.c_str()); });
    HMODULE module = LoadLibraryW(name.c_str());
    if (!module) {
        mReactors.forEach([&](VyRxDLinkerReactor* r) { r->rxAppLoadAborted(fullPath.c_str()); });
        debugLine(L"module \"" + name + L"\" could not be loaded from " + folder + L": " +
                  vyplat::lastModuleError());
        return false;
    }
    mReactors.forEach([&](VyRxDLinkerReactor* r) { r->rxAppLoaded(fullPath.c_str()); });
    // A reactor may have changed the list: find the record again.
    const int at = findRecord(name.c_str());
    // Without a record nobody could free the module later, so it is released at once and not
    // started.
    if (at < 0) {
        FreeLibrary(module);
        return false;
    }
    rec = mModules[at];
    rec->mModule = module;
    rec->mEntryPoint = reinterpret_cast<VyRxEntryPointFn>(GetProcAddress(module, "vyrxEntryPoint"));
    // Set before the entry point runs: if the module asks for itself to be loaded again,
    // loadModule finds it loaded and doesn't start it twice.
    rec->mState = eLoaded;
    if (!rec->mEntryPoint) {
        debugLine(L"module \"" + name +
                  L"\" has no entry point vyrxEntryPoint; it is loaded but not started");
        return true;
    }
    // The record is not used after this call, since the module may change the list while it
    // starts.
    rec->mEntryPoint(kVyRxLoadModule, module);
    return true;
}

// Reads the list, then loads its modules in order. A failure doesn't stop the others; the result
// is true only if there was none.
bool VyRxImpDynamicLinker::loadModuleList(const wchar_t* listPath)
{
    // Must be reset before readFile, which raises the count through onLine.
    mLineFailures = 0;
    if (!readFile(listPath)) {
        debugLine(L"module list \"" + std::wstring(listPath ? listPath : L"") +
                  L"\" cannot be opened");
        return false;
    }
    // Three kinds of failure are added up. One name that is not plain, one line with a NUL and one
    // module that won't load make 3, and the result is false.
    int failures = mLineFailures + refusedLines();
    if (refusedLines() > 0)
        debugLine(L"module list \"" + std::wstring(listPath) +
                  L"\": a line holding a NUL character was refused");
    // Taken before loading begins, so records that modules add while starting are left to whoever
    // added them. The second test in the loop covers a list that has become shorter.
    const int count = mModules.logicalLength();
    for (int i = 0; i < count && i < mModules.logicalLength(); ++i) {
        VyRxSysInfo* rec = mModules[i];
        // A handle means that the module is still mapped, so a stopped one is passed over here and
        // not started again.
        if (rec->mModule)
            continue;
        // Being listed by the peer is enough, loaded or not, and doesn't count as a failure.
        if (mpPeer && mpPeer->findRecord(rec->mFileName.c_str()) >= 0)
            continue;
        rec->mLoadFlag = 0;
        if (!loadRecord(i))
            ++failures;
    }
    return failures == 0;
}

// A listed module is handled according to its state; any other is loaded and gets a record once
// LoadLibraryW has succeeded.
bool VyRxImpDynamicLinker::loadModule(const wchar_t* moduleName, bool, bool loadFlag)
{
    if (!moduleName || !*moduleName)
        return false;
    const int i = findRecord(moduleName);
    if (i >= 0) {
        VyRxSysInfo* rec = mModules[i];
        switch (rec->mState) {
        case eLoaded:
            return true;
        // A stopped module is still mapped, so it needs only the start message; another
        // LoadLibraryW would raise its use count without a matching FreeLibrary.
        case eStopped:
            rec->mState = eLoaded;
            if (rec->mEntryPoint)
                rec->mEntryPoint(kVyRxLoadModule, rec->mModule);
            return true;
        // Listed but not yet loaded, or freed earlier: both need the full load.
        default:
            rec->mLoadFlag = loadFlag ? 1 : 0;
            return loadRecord(i);
        }
    }

    const std::wstring name(moduleName);
    mReactors.forEach([&](VyRxDLinkerReactor* r) { r->rxAppWillBeLoaded(name.c_str()); });
    HMODULE module = LoadLibraryW(name.c_str());
    if (!module) {
        mReactors.forEach([&](VyRxDLinkerReactor* r) { r->rxAppLoadAborted(name.c_str()); });
        debugLine(L"module \"" + name + L"\" could not be loaded: " + vyplat::lastModuleError());
        return false;
    }
    mReactors.forEach([&](VyRxDLinkerReactor* r) { r->rxAppLoaded(name.c_str()); });
    // Created only after rxAppLoaded was sent, so during that call moduleState still reports a new
    // name as not listed.
    auto* rec = new VyRxSysInfo;
    rec->mModule = module;
    rec->mFileName = name;
    rec->mLoadFlag = loadFlag ? 1 : 0;
    rec->mFolder = vyplat::moduleFolder();
    rec->mEntryPoint = reinterpret_cast<VyRxEntryPointFn>(GetProcAddress(module, "vyrxEntryPoint"));
    rec->mState = eLoaded;
    // Added before the entry point runs, so the module can be found by name while it starts.
    mModules.append(rec);
    if (!rec->mEntryPoint) {
        debugLine(L"module \"" + name +
                  L"\" has no entry point vyrxEntryPoint; it is loaded but not started");
        return true;
    }
    rec->mEntryPoint(kVyRxLoadModule, module);
    return true;
}

// The integer and the reserved flag have no effect; the result is that of loadModule.
bool VyRxImpDynamicLinker::loadApp(const wchar_t* moduleName, int, bool reserved, bool loadFlag)
{
    return loadModule(moduleName, reserved, loadFlag);
}

// If the name is already taken, the service held there is returned and the new object is not
// stored. Compare the result with obj to see which happened.
VyRxObject* VyRxImpDynamicLinker::registerService(const wchar_t* serviceName, VyRxObject* obj)
{
    VyRxDictionary* services = vyrxRegistryDictionary(L"ServiceDictionary");
    if (!services)
        return nullptr;
    return services->atPut(serviceName, obj);
}

void VyRxImpDynamicLinker::stopRecord(VyRxSysInfo* rec)
{
    // The state changes before the message is sent, so a module that asks to be unloaded while
    // stopping is not stopped twice.
    rec->mState = eStopped;
    if (rec->mEntryPoint)
        rec->mEntryPoint(kVyRxUnloadModule, rec->mModule);
}

// Only stops the module; its code stays mapped until freeAll. False means that it is not listed or
// not running.
bool VyRxImpDynamicLinker::unloadModule(const wchar_t* moduleName, bool)
{
    const int i = findRecord(moduleName);
    if (i < 0)
        return false;
    VyRxSysInfo* rec = mModules[i];
    if (!rec->mModule || rec->mState != eLoaded)
        return false;
    stopRecord(rec);
    return true;
}

bool VyRxImpDynamicLinker::unloadApp(const wchar_t* moduleName, bool reserved)
{
    return unloadModule(moduleName, reserved);
}

void VyRxImpDynamicLinker::unloadAll(bool clearList)
{
    // The order is the reverse of the list, so a module stops before those listed ahead of it,
    // which it may depend on.
    for (int i = mModules.logicalLength() - 1; i >= 0; --i) {
        // A stop message may have shortened the list, leaving this index past its end.
        if (i >= mModules.logicalLength())
            continue;
        VyRxSysInfo* rec = mModules[i];
        if (rec->mModule && rec->mState == eLoaded)
            stopRecord(rec);
    }
    if (clearList)
        clearRecords();
}

// Stops the module if needed, releases its handle and marks the record eFreed. The caller must
// have checked that the record has a handle.
bool VyRxImpDynamicLinker::freeRecord(VyRxSysInfo* rec)
{
    // Name and handle are taken first: the stop message may make the module
    // empty this linker's list, which deletes the record.
    const std::wstring name = rec->mFileName;
    HMODULE module = rec->mModule;
    // A module still running is stopped first: its classes, commands and
    // reactors must be gone before its code is unmapped.
    if (rec->mState == eLoaded)
        stopRecord(rec);
    mReactors.forEach([&](VyRxDLinkerReactor* r) { r->rxAppWillBeUnloaded(name.c_str()); });
    // On failure the record keeps its handle and its stopped state, so freeing can be tried again.
    if (!FreeLibrary(module)) {
        mReactors.forEach([&](VyRxDLinkerReactor* r) { r->rxAppUnloadAborted(name.c_str()); });
        debugLine(L"module \"" + name + L"\" could not be freed");
        return false;
    }
    mReactors.forEach([&](VyRxDLinkerReactor* r) { r->rxAppUnloaded(name.c_str()); });
    const int at = findRecord(name.c_str());
    // The handle is compared as well, so that a record which now belongs to another load of the
    // same name is left alone.
    if (at >= 0 && mModules[at]->mModule == module) {
        // With the handle and entry point gone, a later loadModule takes the full path through
        // LoadLibraryW.
        mModules[at]->mModule = nullptr;
        mModules[at]->mEntryPoint = nullptr;
        mModules[at]->mState = eFreed;
    }
    return true;
}

// Frees running and stopped modules alike, last one first. Clearing the list afterwards also drops
// the records of modules that could not be freed.
void VyRxImpDynamicLinker::freeAll(bool clearList)
{
    for (int i = mModules.logicalLength() - 1; i >= 0; --i) {
        if (i >= mModules.logicalLength())
            continue;
        VyRxSysInfo* rec = mModules[i];
        if (rec->mModule)
            freeRecord(rec);
    }
    if (clearList)
        clearRecords();
}

// Null, this linker itself and linkers of another type are ignored, so an existing peer stays. The
// link runs one way; the destructor of the peer resets it.
void VyRxImpDynamicLinker::setPeerLinker(VyRxDynamicLinker* peer)
{
    VyRxImpDynamicLinker* imp = VyRxImpDynamicLinker::cast(peer);
    if (imp && imp != this)
        mpPeer = imp;
}

// Works for stopped modules too, as they are still mapped. The address is valid only until the
// module is freed.
void* VyRxImpDynamicLinker::getSymbolAddress(const wchar_t* moduleName, const char* symbol)
{
    const int i = findRecord(moduleName);
    if (i < 0 || !mModules[i]->mModule || !symbol)
        return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(mModules[i]->mModule, symbol));
}

// --- _wtof ------------------------------------------------------------------------------

double _wtof(const wchar_t* text)
{
    if (!text)
        return 0.0;
    std::string narrow;
    for (const wchar_t* p = text; *p; ++p)
        narrow.push_back(*p > 0 && *p < 0x80 ? static_cast<char>(*p) : '\x01');
    // No end position is asked for, so text after the number is ignored without notice.
    return vyplat::c_strtod(narrow.c_str(), nullptr);
}
