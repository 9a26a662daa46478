/*
 * Keeps the texture picker's choice in an ini file and finds the sky box folders, with no user
 * interface of its own. A choice is read with defaults filled in, and on confirmation it is tested
 * and written back only if the verdict is to accept. The verdict is also the key to the refusal
 * text. The sky box functions work on the disk alone, one listing folder names and the other
 * turning a name back into a path. No state is kept between calls, so each one reads the file or
 * folder afresh.
 */
#include "DialogRules.h"

#include "orvista/IniFile.h"

#include <vyplat/Folders.h>
#include <vyplat/Locale.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <algorithm>
#include <cwctype>

namespace dialogs {

namespace {
// Reading and writing share this section name, so a saved choice is found again.
const wchar_t* const kMaterial = L"MATERIAL";
} // namespace

TextureChoice ReadTextureChoice(const std::wstring& configFile, const std::wstring& programFolder)
{
    orvista::IniFile ini;
    ini.load(configFile);
    TextureChoice choice;
    // The profile reads keep at most 259 characters.
    choice.scale = ini.getString(kMaterial, L"Scale", L"30").substr(0, 259);
    choice.type = ini.getInt(kMaterial, L"TypeIdx", 0);
    // The cut here is wider than the picker's limit: a stored path of 200 characters is read back
    // whole, but CheckTextureChoice then refuses it as too long.
    choice.path = ini.getString(kMaterial, L"FilePath", L"").substr(0, 259);
    if (choice.path.empty())
        choice.path = programFolder + L"Materials/地质图片/地质.残积土.残积土.jpg";
    return choice;
}

TextureVerdict CheckTextureChoice(const TextureChoice& choice, bool isFolder)
{
    // The folder test comes first, so a folder cancels even when its path is too long or has no
    // extension.
    if (isFolder)
        return TextureVerdict::eCancel;
    // The length counts wide characters of the whole path: 127 pass and 128 are refused.
    if (choice.path.size() > static_cast<size_t>(kTexturePathLimit))
        return TextureVerdict::eTooLong;
    const std::wstring name = vyplat::fileNamePart(choice.path);
    // Only the last part of the path is searched, so a dot in a folder name does not count.
    // "a.b.jpg" gives "jpg", while "a." gives an empty extension.
    const size_t dot = name.find_last_of(L'.');
    std::wstring ext = dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
    for (wchar_t& c : ext)
        c = static_cast<wchar_t>(std::towupper(c));
    if (ext.empty())
        return TextureVerdict::eNoExtension;
    if (ext != L"JPG" && ext != L"PNG")
        return TextureVerdict::eNotPicture;
    // The scale's leading number, as the C run time reads it ("abc" is 0).
    const std::string scale = vyplat::wideToUtf8(choice.scale);
    const double value = vyplat::c_strtod(scale.c_str(), nullptr);
    // The negated test also refuses NaN, which a plain "value <= 0.0" would let through.
    if (!(value > 0.0))
        return TextureVerdict::eBadScale;
    return TextureVerdict::eAccept;
}

std::wstring TextureRefusalText(TextureVerdict verdict)
{
    switch (verdict) {
    case TextureVerdict::eTooLong:
        return L"文件路径太长（建议不超过128个字符长度）.";
    case TextureVerdict::eNoExtension:
        return L"请选择一个图形jpg格式文件.";
    case TextureVerdict::eNotPicture:
        return L"请选择jpg格式文件.";
    case TextureVerdict::eBadScale:
        return L"请输入合适的比例。";
    default:
        return std::wstring();
    }
}

bool WriteTextureChoice(const std::wstring& configFile, const TextureChoice& choice)
{
    // The chain stops at the first failure and earlier values stay written. If TypeIdx fails, the
    // file holds the new Scale beside the old FilePath.
    return orvista::WriteIniValue(configFile, kMaterial, L"Scale", choice.scale) &&
           orvista::WriteIniValue(configFile, kMaterial, L"TypeIdx",
                                  std::to_wstring(choice.type)) &&
           orvista::WriteIniValue(configFile, kMaterial, L"FilePath", choice.path);
}

TextureVerdict ConfirmTextureChoice(const std::wstring& configFile, const TextureChoice& choice)
{
    const TextureVerdict verdict =
        CheckTextureChoice(choice, !choice.path.empty() && vyplat::isFolder(choice.path));
    if (verdict == TextureVerdict::eAccept)
        WriteTextureChoice(configFile, choice);
    return verdict;
}

std::vector<std::wstring> ListSkyBoxes(const std::wstring& programFolder)
{
    std::vector<std::wstring> names;
    for (const auto& entry : vyplat::listFolder(programFolder + L"resources/SkyBox")) {
        if (!entry.second)
            continue;
        const std::wstring name = vyplat::fileNamePart(entry.first);
        if (!name.empty() && vyplat::pathExists(entry.first))
            names.push_back(name);
    }
    // The order goes by character code, so "Zen" comes before "air".
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring SkyBoxFolder(const std::wstring& programFolder, const std::wstring& name)
{
    // The name must be a single folder name, because a separator, "." or ".." would make the
    // joined path point somewhere other than a direct subfolder.
    if (name.empty() || name.find_first_of(L"/\\") != std::wstring::npos || name == L"." ||
        name == L"..")
        return std::wstring();
    const std::wstring folder = programFolder + L"resources/SkyBox/" + name + L"/";
    return vyplat::isFolder(folder) ? folder : std::wstring();
}

} // namespace dialogs
