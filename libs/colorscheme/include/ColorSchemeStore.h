#pragma once
// The colour-scheme store: named, ordered colour lists kept once per
// process and persisted in one XML file ("Config/ColorSchemeFile.xml" for
// the program). Colours are COLORREF values 0x00BBGGRR.
#include <functional>
#include <vector>

#include "ChromavenExport.h"
#include "vyplat/CString.h"

namespace Chromaven {

using ColourList = std::vector<unsigned long>;

struct ColorSchemeEntry {
    CString name; // compared exactly, case-sensitively
    ColourList colours;
};

// Why a load or save of the scheme file failed.
enum class SchemeFileStatus { eOk, eNoPath, eMissing, eUnreadable, eMalformed, eWriteFailed };

class CHROMAVEN_API CColorSchemeStore {
public:
    // A store holding the 14 default schemes, bound to no file.
    CColorSchemeStore();

    // The one store of the process.
    static CColorSchemeStore& Instance();

    const CString& Path() const { return m_path; }
    const std::vector<ColorSchemeEntry>& Schemes() const { return m_schemes; }
    const std::vector<CString>& DefaultNames() const { return m_defaultNames; }

    // Replaces the schemes by those of the file at the bound path; on any
    // failure the store keeps what it held. Schemes without a name or
    // without colours are dropped.
    bool LoadFile();
    // A non-empty `path` first becomes the bound path; with none bound the
    // path asker is consulted. The file is written through a temporary
    // file that replaces it only when complete.
    bool SaveFile(const CString& path);
    // Binds the store to `path` and loads the file there, or, when there is
    // none, resets to the defaults and writes them there. An empty path
    // leaves store and binding alone (true).
    bool OpenOrCreate(const CString& path);
    // A scheme file installed with the program is never written: the store
    // binds to the user's copy (UserSchemeFile) and loads it when there is
    // one, else loads the installed file, else resets to the defaults and
    // writes them to the user's copy. Saves go to the user's copy.
    bool OpenInstalled(const CString& installed);
    // Binds the store to `path` and loads it; never creates a file.
    bool OpenExisting(const CString& path);
    void ResetDefaults();
    void ReplaceSchemes(const std::vector<ColorSchemeEntry>& schemes) { m_schemes = schemes; }
    // Replaces the colours of the first scheme of that name, or puts a new
    // scheme at the front. Always true.
    bool SetScheme(const CString& name, const ColourList& colours);
    // Erases the first scheme of that name.
    void RemoveScheme(const CString& name);
    // Every scheme of `from` takes the name `to`.
    void RenameSchemes(const CString& from, const CString& to);
    // The first scheme of that name, or null.
    const ColorSchemeEntry* Find(const CString& name) const;

    // Status of the last LoadFile or SaveFile.
    SchemeFileStatus LastStatus() const { return m_status; }

    // Asked for a path when a save finds none bound; answering an empty
    // text cancels the save. The dialog layer installs a file dialog.
    void SetPathAsker(std::function<CString()> asker) { m_askPath = std::move(asker); }

private:
    CString m_path;
    std::vector<ColorSchemeEntry> m_schemes;
    std::vector<CString> m_defaultNames;
    SchemeFileStatus m_status = SchemeFileStatus::eOk;
    std::function<CString()> m_askPath;
};

// The user's copy of an installed scheme file: the same file name in
// "$XDG_CONFIG_HOME/Orvista/" (or "~/.config/Orvista/"); empty when neither
// variable names a folder.
CHROMAVEN_API CString UserSchemeFile(const CString& installed);

// The parse of an item's text: leading white space, a sign, decimal digits;
// stops at the first other character; no digits give 0.
CHROMAVEN_API long ParseItemValue(const wchar_t* text);

} // namespace Chromaven
