// Folders of a module derived from its file name.
#include "MyClient.h"

#include <cwchar>
#include <string>

#include "vyplat/Paths.h"
#include "vyplat/System.h"
#include "vyplat/Text.h"

namespace {

constexpr wchar_t kSeparator = L'/';
// Longest derived folder, without the terminator.
constexpr size_t kDerivedChars = 510;

// base + tail cut to the longest derived folder.
void derive(wchar_t* field, const wchar_t* base, const wchar_t* tail)
{
    std::wstring text = std::wstring(base) + tail;
    if (text.size() > kDerivedChars)
        text.resize(kDerivedChars);
    std::wmemcpy(field, text.c_str(), text.size() + 1);
}

// Full path of the module file behind a loader handle; empty when unknown.
std::wstring moduleFile(HINSTANCE module) { return vyplat::loadedModulePath(module); }

bool folderExists(const std::wstring& path) { return vyplat::pathExists(path); }

// Creates every missing level of the folder from the top down.
void createFolder(const wchar_t* path)
{
    // Builds the path one character at a time and makes a level each time a separator is reached.
    // For "/a/b/" the first '/' is skipped because the prefix is still empty, then "/a" and "/a/b"
    // are made. A last part without a closing separator is not made, so the path has to end in
    // '/'.
    std::wstring prefix;
    for (const wchar_t* p = path; *p; ++p) {
        if (*p == kSeparator && !prefix.empty() && prefix != L"/" && !folderExists(prefix))
            vyplat::makeFolder(prefix, 0755);
        prefix.push_back(*p);
    }
}

} // namespace

MyClient::MyClient() = default;

MyClient::~MyClient() = default;

void MyClient::copyInto(wchar_t* field, size_t units, const wchar_t* text)
{
    // Null keeps the field's present text, while an empty string clears it.
    if (!text)
        return;
    size_t n = std::wcslen(text);
    if (n > units - 1)
        n = units - 1;
    std::wmemmove(field, text, n);
    field[n] = 0;
}

void MyClient::InitPath(const wchar_t* fileName)
{
    // Given "/opt/app/bin/x.so", the module path becomes "/opt/app/bin/", the name "x.so" and the
    // client path "/opt/app/". A bare file name leaves both paths empty, so the derived folders
    // turn relative, such as "sys/".
    copyInto(m_modulePath, kPathUnits, fileName ? fileName : L"");
    wchar_t* last = std::wcsrchr(m_modulePath, kSeparator);
    const size_t cut = last ? size_t(last - m_modulePath) + 1 : 0;
    // The name must be copied first, since the cut below overwrites its first character in
    // m_modulePath.
    copyInto(m_moduleName, kNameUnits, m_modulePath + cut);
    m_modulePath[cut] = 0;

    copyInto(m_clientPath, kPathUnits, m_modulePath);
    const size_t length = std::wcslen(m_clientPath);
    // Drops the closing separator so that the next search finds the one before it.
    if (length > 0)
        m_clientPath[length - 1] = 0;
    wchar_t* parent = std::wcsrchr(m_clientPath, kSeparator);
    if (parent)
        parent[1] = 0;
    else
        m_clientPath[0] = 0;

    derive(m_sysPath, m_clientPath, L"sys/");
    derive(m_configPath, m_clientPath, L"config/");
    derive(m_downloadPath, m_clientPath, L"download/");
    derive(m_tempPath, m_clientPath, L"temp/");
    derive(m_updatePath, m_modulePath, L"serverupdate/");
}

void MyClient::InitPath(HINSTANCE module)
{
    m_module = module;
    std::wstring file = moduleFile(module);
    if (file.empty())
        file = vyplat::executablePath();
    if (file.size() > kPathUnits - 1)
        file.resize(kPathUnits - 1);
    InitPath(file.c_str());
}

const wchar_t* MyClient::BakPath()
{
    // Rebuilt on each call, so it follows the latest SetWorkPath.
    derive(m_bakPath, m_workPath, L"serverbak/");
    return m_bakPath;
}

void MyClient::SetWorkPath(const wchar_t* path) { copyInto(m_workPath, kPathUnits, path); }

void MyClient::CreatePath()
{
    createFolder(m_configPath);
    createFolder(m_tempPath);
    createFolder(m_downloadPath);
}
