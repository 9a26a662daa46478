// The multi-mesh entity: its owned list of triangle meshes, drawing through
// them, their field streams inside its own, and colour and transparency
// handed on to them.
#include "VyMulSpTriMesh.h"

#include "QnDbFiler.h"
#include "FormwellStream.h"
#include "QnGiTraits.h"
#include "QnGiWorldDraw.h"
#include "DbHostApplicationServices.h"
#include "VyDbAppend.h"
#include "VyDbDatabase.h"
#include "VyDbTextureTable.h"

#include <memory>
#include <vector>

VYRX_DEFINE_FULL_MEMBERS(VyMulSpTriMesh, VyShapeSymbol, 1u);

VyMulSpTriMesh::VyMulSpTriMesh() = default;

VyMulSpTriMesh::VyMulSpTriMesh(const VyMulSpTriMesh& other) : VyShapeSymbol() { *this = other; }

VyMulSpTriMesh& VyMulSpTriMesh::operator=(const VyMulSpTriMesh& other)
{
    if (this == &other)
        return *this;
    formwell::copyShapePart(this, other);
    PointRelease();
    for (int i = 0; i < other.m_subMeshes.length(); ++i)
        if (other.m_subMeshes[i])
            m_subMeshes.append(new VySpTriMesh(*other.m_subMeshes[i]));
    m_subMeshCount = m_subMeshes.length();
    return *this;
}

VyMulSpTriMesh::~VyMulSpTriMesh() { PointRelease(); }

void VyMulSpTriMesh::AddTriMesh(VySpTriMesh* mesh)
{
    assertWriteEnabled();
    if (!mesh)
        return;
    m_subMeshes.append(mesh);
    m_subMeshCount = m_subMeshes.length();
}

void VyMulSpTriMesh::RemoveTriMesh(VySpTriMesh* mesh)
{
    m_subMeshes.remove(mesh);
    m_subMeshCount = m_subMeshes.length();
}

void VyMulSpTriMesh::RemoveTriMesh(int index)
{
    if (index >= 0 && index < m_subMeshes.length() && m_subMeshes[index])
        RemoveTriMesh(m_subMeshes[index]);
}

int VyMulSpTriMesh::GetSubNum()
{
    m_subMeshCount = m_subMeshes.length();
    return m_subMeshCount;
}

VySpTriMesh* VyMulSpTriMesh::GetSubMesh(int index)
{
    if (index < 0 || index >= m_subMeshes.length())
        return nullptr;
    return m_subMeshes[index];
}

void VyMulSpTriMesh::PointRelease()
{
    m_subMeshCount = 0;
    for (int i = 0; i < m_subMeshes.length(); ++i)
        delete m_subMeshes[i];
    m_subMeshes.setLogicalLength(0);
}

int VyMulSpTriMesh::subWorldDraw(QnGiWorldDraw* draw)
{
    if (!draw)
        return 0;
    QnGiNonEntityTraits* traits = QnGiNonEntityTraits::cast(draw->subEntityTraits());
    GetSubNum();
    if (traits)
        traits->ApplyColorAndTrans(true);
    for (int i = 0; i < m_subMeshCount; ++i) {
        if (traits)
            traits->setGeomNumAndparentEntity(i + 1, this, m_subMeshCount);
        m_subMeshes[i]->worldDraw(draw);
        if (traits)
            traits->setGeomNumAndparentEntity(0, nullptr, 0);
    }
    if (traits)
        traits->ApplyColorAndTrans(false);
    SetIsCalcRegenedTri(true);
    return 1;
}

Ncad::ErrorStatus VyMulSpTriMesh::fileOutFields(QnDbFiler* filer) const
{
    const Ncad::ErrorStatus es = formwell::writeShapeHead(this, filer, kStreamVersion);
    if (es != Ncad::eOk)
        return es;
    filer->writeInt32(m_subMeshes.length());
    for (int i = 0; i < m_subMeshes.length(); ++i) {
        const Ncad::ErrorStatus sub = m_subMeshes[i]->fileOutFields(filer);
        if (sub != Ncad::eOk)
            return sub;
    }
    return filer->filerStatus();
}

Ncad::ErrorStatus VyMulSpTriMesh::fileInFields(QnDbFiler* filer)
{
    assertWriteEnabled();
    int16_t version = 0;
    const Ncad::ErrorStatus head = formwell::readShapeHead(this, filer, kStreamVersion, version);
    if (head != Ncad::eOk)
        return head;
    if (version <= 0)
        return filer->filerStatus();
    int32_t n = 0;
    if (filer->readInt32(&n) != Ncad::eOk)
        return filer->filerStatus();
    if (n < 0)
        return Ncad::eInvalidInput;
    // Sub meshes are read into a list of their own: a failed record leaves
    // the entity's list as it was and no empty slot anywhere.
    std::vector<std::unique_ptr<VySpTriMesh>> read;
    for (int32_t i = 0; i < n; ++i) {
        auto mesh = std::make_unique<VySpTriMesh>();
        const Ncad::ErrorStatus sub = mesh->fileInFields(filer);
        if (sub != Ncad::eOk)
            return sub;
        if (filer->filerStatus() != Ncad::eOk)
            return filer->filerStatus();
        read.push_back(std::move(mesh));
    }
    PointRelease();
    for (auto& mesh : read)
        m_subMeshes.append(mesh.release());
    m_subMeshCount = m_subMeshes.length();
    return filer->filerStatus();
}

Ncad::ErrorStatus VyMulSpTriMesh::setColor(const unsigned long& color, int subents)
{
    GetSubNum();
    for (int i = 0; i < m_subMeshCount; ++i)
        m_subMeshes[i]->setColor(color, subents);
    return QnDbEntity::setColor(color, subents);
}

Ncad::ErrorStatus VyMulSpTriMesh::setColor(const VyDbCmColor& color, int subents)
{
    GetSubNum();
    for (int i = 0; i < m_subMeshCount; ++i)
        m_subMeshes[i]->setColor(color, subents);
    return QnDbEntity::setColor(color, subents);
}

Ncad::ErrorStatus VyMulSpTriMesh::setTransparency(const unsigned short& value, int subents)
{
    GetSubNum();
    for (int i = 0; i < m_subMeshCount; ++i)
        m_subMeshes[i]->setTransparency(value, subents);
    return QnDbEntity::setTransparency(value, subents);
}

void VyMulSpTriMesh::SetRegenButNoAllCreateGeometry(bool value)
{
    GetSubNum();
    for (int i = 0; i < m_subMeshCount; ++i)
        m_subMeshes[i]->SetRegenButNoAllCreateGeometry(value);
    QnDbEntity::SetRegenButNoAllCreateGeometry(value);
}

void VyMulSpTriMesh::SetIsCalcRegenedTri(bool value)
{
    GetSubNum();
    for (int i = 0; i < m_subMeshCount; ++i)
        m_subMeshes[i]->SetIsCalcRegenedTri(value);
    VyShapeSymbol::SetIsCalcRegenedTri(value);
}

Ncad::ErrorStatus VyMulSpTriMesh::GetSubEnts(WqArray<QnDbEntity*>* out)
{
    GetSubNum();
    if (out)
        for (int i = 0; i < m_subMeshCount; ++i)
            if (m_subMeshes[i])
                out->append(m_subMeshes[i]);
    return Ncad::eOk;
}

Ncad::ErrorStatus VyMulSpTriMesh::relevance()
{
    QnDbEntity::relevance();
    VyDbDatabase* db = dbHostApplicationServices()->workingDatabase();
    VyDbMaterialTextureTable* table = nullptr;
    if (!db || db->getSymbolTable(table, WqDb::kForRead) != Ncad::eOk || !table)
        return Ncad::eOk;
    GetSubNum();
    for (int i = 0; i < m_subMeshCount; ++i) {
        DbObjectId id = m_subMeshes[i]->MaterialTextureTableRecordId();
        table->relevance(id);
        m_subMeshes[i]->MaterialTextureTableRecordId(id);
    }
    table->close();
    return Ncad::eOk;
}

bool VyMulSpTriMesh::appendEntptrArrToDbDealMaterial(QnDbEntity* target,
                                                     VyDbMaterialTextureTable* materials,
                                                     VyDbTextureTable* textures)
{
    VyMulSpTriMesh* other = VyMulSpTriMesh::cast(target);
    if (!other)
        return false;
    GetSubNum();
    for (int i = 0; i < m_subMeshCount; ++i)
        appendEntptrArrToDbDealMaterialInAPI(m_subMeshes[i], other->GetSubMesh(i), materials,
                                             textures);
    return true;
}
