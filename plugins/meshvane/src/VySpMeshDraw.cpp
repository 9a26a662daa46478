// The mesh entities' drawing, their texture image and the class definitions.
#include "VySpMeshEntities.h"

#include "QnGiTraits.h"
#include "QnGiWorldDraw.h"
#include "QnGiWorldGeometry.h"
#include "VyDbEntityTexture.h"
#include "vyplat/CString.h"

#include <vector>

VYRX_DEFINE_FULL_MEMBERS(VySpCtm, VyDbGouJian, 1u);
VYRX_DEFINE_FULL_MEMBERS(VySpRevit, VyDbGouJian, 1u);

namespace {

std::vector<QnGeVector> asVectors(const WqArray<QnGePoint>& normals)
{
    std::vector<QnGeVector> out;
    out.reserve(static_cast<size_t>(normals.length()));
    for (int i = 0; i < normals.length(); ++i)
        out.emplace_back(normals[i].x, normals[i].y, normals[i].z);
    return out;
}

// The vertices the parts take, or -1 when a count is negative.
int64_t partVertexTotal(const WqArray<int>& parts)
{
    int64_t total = 0;
    for (int i = 0; i < parts.length(); ++i) {
        if (parts[i] < 0)
            return -1;
        total += parts[i];
    }
    return total;
}

} // namespace

void VyMeshvaneMesh::drawGeometry(QnGiWorldGeometry* geometry)
{
    if (!geometry)
        return;
    const int vertices = m_vertices.length();
    const int normals = m_normals.length();
    const int parts = m_partCounts.length();
    const int matrices = m_matrices.length();
    const int indices = m_indices.length();

    if (m_path.empty() && normals > 0 && vertices > 0 && parts > 0) {
        // The parts walk the vertices and normals without their counts: they
        // must lie within both, and every part needs its matrix.
        const int64_t used = partVertexTotal(m_partCounts);
        if (used < 0 || used > vertices || used > normals || (matrices > 0 && matrices < parts))
            return;
        const std::vector<QnGeVector> n = asVectors(m_normals);
        if (matrices == 0)
            geometry->partMeshes(m_vertices.asArrayPtr(), n.data(), m_partCounts.asArrayPtr(),
                                 parts);
        else
            geometry->instancedPartMeshes(m_vertices.asArrayPtr(), n.data(),
                                          m_partCounts.asArrayPtr(), parts,
                                          m_matrices.asArrayPtr());
        return;
    }
    if (m_path.empty() && normals > 0 && vertices > 0 && parts == 0 && indices > 0) {
        const std::vector<QnGeVector> n = asVectors(m_normals);
        geometry->indexedMeshWithNormals(m_vertices.asArrayPtr(), vertices, n.data(), normals,
                                         m_indices.asArrayPtr(), indices);
        return;
    }
    if (normals == 0 && vertices == 0 && parts == 0 && indices == 0) {
        // The file's geometry; the empty arrays take none of it.
        if (geometry->instancedMeshFromFile(m_path.c_str(), nullptr, nullptr, nullptr, nullptr,
                                            0) != 1)
            geometry->texturedMeshFromFile(m_path.c_str(), nullptr, nullptr, nullptr, 0);
        return;
    }
    if (normals == 0 && vertices > 0 && parts == 0) {
        // One part; its count is not kept, so the next draw takes this road
        // again.
        int32_t count = 0;
        int32_t partCount = 0;
        geometry->meshWithNormals(m_vertices.asArrayPtr(), vertices, &count, partCount, nullptr);
    }
}

// The image is loaded before the texture table takes it; unit 0 takes
// whatever texture id the table gives.
void VyMeshvaneMesh::ResetImagePath(CString& path, double)
{
    assertWriteEnabled();
    assertReadEnabled();
    VyDbTextureImageRules rules;
    rules.loadImage = true;
    vydbSetEntityTextureImage(this, path.GetString(), rules);
}

// ---- the two classes ----------------------------------------------------------------

VySpCtm::VySpCtm() = default;
VySpCtm::VySpCtm(const VySpCtm& other) : VyMeshvaneMesh() { copyMeshFields(other); }
VySpCtm& VySpCtm::operator=(const VySpCtm& other)
{
    if (this != &other)
        copyMeshFields(other);
    return *this;
}
VySpCtm::~VySpCtm() = default;

int VySpCtm::subWorldDraw(QnGiWorldDraw* draw)
{
    if (!draw)
        return 1;
    assertReadEnabled();
    if (QnGiSubEntityTraits* traits = draw->subEntityTraits())
        traits->setMaterial(MaterialTextureTableRecordId());
    if (QnGiWorldGeometry* geometry = draw->worldGeometry())
        geometry->ctmMesh(ModelPath());
    return 1;
}

VySpRevit::VySpRevit() = default;
VySpRevit::VySpRevit(const VySpRevit& other) : VyMeshvaneMesh() { copyMeshFields(other); }
VySpRevit& VySpRevit::operator=(const VySpRevit& other)
{
    if (this != &other)
        copyMeshFields(other);
    return *this;
}
VySpRevit::~VySpRevit() = default;

int VySpRevit::subWorldDraw(QnGiWorldDraw* draw)
{
    if (draw)
        drawGeometry(draw->worldGeometry());
    return 1;
}

bool VySpRevit::GetFirstMartix(QnGeMatrix& matrix) const
{
    if (partMatrices().isEmpty())
        return false;
    matrix = partMatrices()[0];
    return true;
}
