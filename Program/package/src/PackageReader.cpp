// Read mode of the package: the archive is extracted into the private work
// folder and every geometry file is split into its OpenCTM meshes.
#include <openctm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PackageWriter.h"
#include "vyplat/Folders.h"
#include "vyplat/Text.h"

namespace {

struct MemoryStream {
    const std::string* bytes;
    size_t offset;
};

CTMuint CTMCALL readFromMemory(void* buffer, CTMuint count, void* user)
{
    MemoryStream* stream = static_cast<MemoryStream*>(user);
    const size_t left = stream->bytes->size() - stream->offset;
    const size_t n = count < left ? count : left;
    std::memcpy(buffer, stream->bytes->data() + stream->offset, n);
    stream->offset += n;
    return CTMuint(n);
}

bool readWhole(const std::wstring& path, std::string& bytes)
{
    FILE* file = std::fopen(vyplat::wideToUtf8(path).c_str(), "rb");
    if (!file)
        return false;
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

} // namespace

PackageStatus CqnPublishVNP::ReadPackage()
{
    if (!m_ok || mode != 1)
        return PackageStatus::eBadArchive;
    PackageStatus status = package_zip::ExtractAll(packagePath, workFolder);
    if (status != PackageStatus::eOk)
        return status;
    for (const auto& entry : vyplat::listFolder(geometryFolder)) {
        if (entry.second)
            continue;
        std::string bytes;
        if (!readWhole(entry.first, bytes))
            return PackageStatus::eBadMember;
        const std::string name = vyplat::wideToUtf8(vyplat::fileNamePart(entry.first));
        std::vector<void*>& contexts = ctmContexts[name];
        MemoryStream stream{&bytes, 0};
        while (stream.offset < bytes.size()) {
            CTMcontext context = ctmNewContext(CTM_IMPORT);
            if (!context)
                return PackageStatus::eBadMember;
            const size_t before = stream.offset;
            ctmLoadCustom(context, readFromMemory, &stream);
            // A mesh that does not load ends the file: every later mesh would
            // be read from the wrong place.
            if (ctmGetError(context) != CTM_NONE || stream.offset == before) {
                ctmFreeContext(context);
                return PackageStatus::eBadMember;
            }
            contexts.push_back(context);
        }
    }
    return PackageStatus::eOk;
}

void* CqnPublishVNP::FindCtmContext(const std::string& fileName, uint32_t index) const
{
    const auto it = ctmContexts.find(fileName);
    if (it == ctmContexts.end() || index >= it->second.size())
        return nullptr;
    return it->second[index];
}

bool CqnPublishVNP::ParseSubElementId(const std::string& id, std::string& fileName, uint32_t& index,
                                      int& kind)
{
    const size_t kindDash = id.rfind('-');
    if (kindDash == std::string::npos || kindDash == 0 || kindDash + 2 != id.size())
        return false;
    const size_t indexDash = id.rfind('-', kindDash - 1);
    if (indexDash == std::string::npos || indexDash == 0 || indexDash + 1 == kindDash)
        return false;
    const char k = id[kindDash + 1];
    if (k != '0' && k != '1')
        return false;
    const std::string digits = id.substr(indexDash + 1, kindDash - indexDash - 1);
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    fileName = id.substr(0, indexDash);
    index = uint32_t(std::strtoul(digits.c_str(), nullptr, 10));
    kind = k - '0';
    return true;
}
