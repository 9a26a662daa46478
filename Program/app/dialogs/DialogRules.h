#pragma once
// The checks and the configuration behind the small dialogs, without their
// widgets: the texture picker's choice kept in [MATERIAL] of Config.ini and
// its tests, and the sky boxes found under resources/SkyBox.
#include <string>
#include <vector>

namespace dialogs {

// The longest texture path the picker takes.
constexpr int kTexturePathLimit = 127;

struct TextureChoice {
    std::wstring path;
    std::wstring scale = L"30";
    int type = 0; // 0 "照片", 1 "纹理图片"
};

// The last choice from [MATERIAL] (Scale, TypeIdx, FilePath); an empty path
// becomes the default texture under the program folder (with its trailing
// separator).
TextureChoice ReadTextureChoice(const std::wstring& configFile, const std::wstring& programFolder);

enum class TextureVerdict {
    eAccept,
    eCancel,      // the path names a folder: the dialog ends as cancelled
    eTooLong,     // "文件路径太长（建议不超过128个字符长度）."
    eNoExtension, // "请选择一个图形jpg格式文件."
    eNotPicture,  // "请选择jpg格式文件."
    eBadScale,    // "请输入合适的比例。"
};
// The tests in the dialog's order; isFolder tells whether the path names a
// folder.
TextureVerdict CheckTextureChoice(const TextureChoice& choice, bool isFolder);
// The message of a refusal; empty for eAccept and eCancel.
std::wstring TextureRefusalText(TextureVerdict verdict);
// The choice written to [MATERIAL]; false when a value could not be written.
bool WriteTextureChoice(const std::wstring& configFile, const TextureChoice& choice);
// The picker's OK: the tests, and only when all pass the choice written.
TextureVerdict ConfirmTextureChoice(const std::wstring& configFile, const TextureChoice& choice);

// The names of the folders inside resources/SkyBox under the program folder,
// in name order (files there are not listed).
std::vector<std::wstring> ListSkyBoxes(const std::wstring& programFolder);
// The folder of a sky box (with a trailing separator), or "" when it does
// not exist.
std::wstring SkyBoxFolder(const std::wstring& programFolder, const std::wstring& name);

} // namespace dialogs
