/*
 * Finds the run-time modules that cannot be loaded and words the report for the user.
 * missingModules() tries the adapter through the kernel's loader, then gathers names from the list
 * files, drops those whose stem() repeats and tries the rest with loadable(). A failure is kept
 * with its role and the loader's message, and missingModulesText() joins the files and roles into
 * one text. adapterAvailable() and adapterMissingText() deal with the adapter alone.
 */
#include "ModuleCheck.h"

#include "GeoAlgorithmAdapter.h"
#include "VyRxDynamicLinker.h"

#include "vyplat/Module.h"

#include <algorithm>
#include <cwctype>

namespace modulecheck {

namespace {

const wchar_t kAdapter[] = L"Quorrin.dll";

class ListReader : public QnCfgReader {
public:
    std::vector<std::wstring> names;
    bool onLine(const wchar_t* line) override
    {
        // "[Section]" lines are no modules.
        if (line[0] != L'[')
            names.emplace_back(line);
        return true;
    }
};

// The plain module name without ".dll", as the loader's names compare.
std::wstring stem(std::wstring name)
{
    const std::wstring dll = L".dll";
    // Strictly longer, so that a name of just ".dll" is not cut to nothing; "Formwell.DLL" becomes
    // "Formwell".
    if (name.size() > dll.size()) {
        std::wstring tail = name.substr(name.size() - dll.size());
        std::transform(tail.begin(), tail.end(), tail.begin(),
                       [](wchar_t c) { return std::towlower(c); });
        if (tail == dll)
            name.resize(name.size() - dll.size());
    }
    return name;
}

QString roleOf(const std::wstring& name)
{
    const std::wstring s = stem(name);
    if (s == L"Quorrin")
        return QStringLiteral("算法模块：实体的布尔运算、地质体剖切和曲面的重建都要用它");
    if (s == L"Formwell")
        return QStringLiteral("形体模块：模型的实体由它读出和绘制");
    if (s == L"FormwellUI")
        return QStringLiteral("形体工具模块：全选、反选、隐藏等命令");
    if (s == L"Chronoplay")
        return QStringLiteral("时间轴模块：动画的播放和录制");
    if (s == L"Meshvane")
        return QStringLiteral("网格实体模块：外部格式的网格实体");
    if (s == L"Patinel")
        return QStringLiteral("纹理模块：带纹理的实体");
    if (s == L"Scrivel")
        return QStringLiteral("日志模块：日志文件");
    // A listed module not named above still gets a role, so its line in the report is complete.
    return QStringLiteral("插件模块");
}

QString fileOf(const std::wstring& name)
{
    const std::wstring file = vyplat::moduleFileName(name);
    return QString::fromStdWString(file.empty() ? name : file);
}

// Loads and frees the module at once; the loader's message when it cannot.
bool loadable(const std::wstring& name, QString& reason)
{
    // A real load, not a search for the file: a module that is there but lacks a library it needs
    // fails here too.
    HMODULE module = ::LoadLibraryW(name.c_str());
    if (!module) {
        reason = QString::fromStdWString(vyplat::lastModuleError());
        return false;
    }
    ::FreeLibrary(module);
    return true;
}

} // namespace

std::vector<std::wstring> listedModules(const std::wstring& listPath)
{
    ListReader reader;
    // An unreadable list looks the same to the caller as one without modules, and adds nothing to
    // the report.
    if (!reader.readFile(listPath.c_str()))
        return {};
    return reader.names;
}

std::vector<MissingModule> missingModules(const std::vector<std::wstring>& listPaths)
{
    std::vector<MissingModule> missing;
    // The adapter as the kernel loads it, from the kernel's own folder.
    {
        Vask::tagAlgorithmAdapter ctx;
        Vask::loadAlgorithmAdapter(ctx);
        if (!ctx.module)
            missing.push_back(
                {fileOf(kAdapter), roleOf(kAdapter), QString::fromStdWString(ctx.message)});
        Vask::unloadAlgorithmAdapter(ctx);
    }
    // Gathered over all lists before any is tried, so a module in two lists is loaded once. The
    // first spelling stays: "Formwell.dll" followed by "Formwell" leaves "Formwell.dll".
    std::vector<std::wstring> names;
    for (const std::wstring& list : listPaths)
        for (const std::wstring& name : listedModules(list))
            if (std::none_of(names.begin(), names.end(),
                             [&](const std::wstring& n) { return stem(n) == stem(name); }))
                names.push_back(name);
    for (const std::wstring& name : names) {
        QString reason;
        if (!loadable(name, reason))
            missing.push_back({fileOf(name), roleOf(name), reason});
    }
    return missing;
}

QString missingModulesText(const std::vector<MissingModule>& missing)
{
    if (missing.empty())
        return QString();
    QString text =
        QStringLiteral("程序文件夹 %1 中缺少下列模块（或无法载入），相关的功能不能使用：")
            .arg(QString::fromStdWString(vyplat::moduleFolder()));
    // The two-string arg() fills both places in one pass, so a "%2" inside a file name is not
    // taken for a place.
    for (const MissingModule& m : missing)
        text += QStringLiteral("\n%1（%2）").arg(m.file, m.role);
    text += QStringLiteral("\n请重新构建或安装程序，使这些模块与程序位于同一文件夹。");
    return text;
}

bool adapterAvailable()
{
    Vask::tagAlgorithmAdapter ctx;
    Vask::loadAlgorithmAdapter(ctx);
    const bool ok = ctx.module != nullptr;
    Vask::unloadAlgorithmAdapter(ctx);
    return ok;
}

QString adapterMissingText()
{
    // Names the kernel's module folder, where the adapter is looked for, while the start-up report
    // names vyplat::moduleFolder().
    return QStringLiteral("缺少算法模块 %1（应在程序文件夹 %2 中），此运算无法进行。")
        .arg(fileOf(kAdapter), QString::fromStdWString(Vask::getModuleFolder()));
}

} // namespace modulecheck
