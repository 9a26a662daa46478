#pragma once
// STL files, ASCII and binary. The binary header may carry the program's
// signature followed by a colour (red in the low byte).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvista::stl {

constexpr uint32_t kDefaultColour = 0xFFF8F8;

struct StlData {
    std::vector<double> vertices; // x, y, z; three vertices per facet
    std::vector<float> normals;   // one per vertex (each facet's normal three times)
    uint32_t colour = kDefaultColour;
    // Facets left out because a vertex coordinate is not a finite number (or,
    // in an ASCII file, does not parse): the facets after them keep their own
    // vertices.
    int64_t skippedFacets = 0;
    // Set when a read is refused because the file's facets need more memory
    // than the machine has.
    bool tooLarge = false;
};

// Progress of a read: step (1..total) of total facets with its text;
// step 0 announces the total. Called at most about 60 times a second.
using Progress = std::function<void(int64_t step, int64_t total, const std::wstring& text)>;

// The 30 signature bytes: the GBK text of "Create By 岫衡BIM汇景呈现系统" and a NUL.
const std::string& Signature();

// True when a file was read (possibly with no facet). The path is UTF-8.
bool ReadStl(const std::string& path, StlData& data, const Progress& progress = {});
bool ReadStlAscii(const std::string& path, StlData& data);
bool ReadStlBinary(const std::string& path, StlData& data, const Progress& progress = {});

// Writes a binary STL with the signature and colour (through a temporary
// file that replaces the target only when complete). Normals are computed
// from the facets' winding.
bool WriteStlBinary(const std::string& path, const std::vector<float>& vertices, uint32_t colour);

} // namespace orvista::stl
