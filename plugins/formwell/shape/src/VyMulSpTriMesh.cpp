// The multi-mesh entity: its owned list of triangle meshes, drawing through
// them, their field streams inside its own, and colour and transparency
// handed on to them.
#include "VyMulSpTriMesh.h"

#include "QnDbFiler.h"
#include "FormwellFields.h"
#include "FormwellStream.h"
#include "QnGiTraits.h"
#include "QnGiWorldDraw.h"
#include "DbHostApplicationServices.h"
#include "VyDbAppend.h"
#include "VyDbDatabase.h"
#include "VyDbTextureTable.h"

#include <memory>
#include <vector>

// Keeps a set of triangle meshes as one entity that owns them. The field table drives saving,
// loading and copying: a load collects its meshes in a staging vector before they move into the
// list, while a copy clones them. Colour, transparency and the regeneration flags are set on the
// sub meshes first and then on the entity itself. The loops over the sub meshes outside the table
// refresh the cached count from the list before they start, so the list decides the length.
VYRX_DEFINE_FULL_MEMBERS(VyMulSpTriMesh, VyShapeSymbol, 1u);

namespace {

// The owned sub meshes after their Int32 count, each as its own record; a
// sub mesh's own status becomes the filer's.
struct SubMeshes32 {
    static constexpr bool kStageOwns = true;
    // Meshes being read belong to unique_ptrs, so when a load is abandoned halfway they are freed
    // with the vector and need no cleanup of their own.
    template <class M> using Stage = std::vector<std::unique_ptr<VySpTriMesh>>;
    template <class M> static Stage<M> initial(const M&) { return {}; }
    template <class M> void put(QnDbFiler* f, const M& m) const
    {
        f->writeInt32(m.length());
        for (int i = 0; i < m.length() && f->filerStatus() == Ncad::eOk; ++i)
            formwell::passStatus(f, m[i]->fileOutFields(f));
    }
    template <class M> void take(QnDbFiler* f, Stage<M>& s) const
    {
        int32_t n = 0;
        if (f->readInt32(&n) != Ncad::eOk)
            return;
        // A negative count fails the load. No memory is reserved from the count either: meshes are
        // made one at a time and the loop ends at the first bad status, so a count of 1000 with a
        // failure at the fourth mesh leaves four in the stage.
        if (n < 0) {
            f->setFilerStatus(Ncad::eInvalidInput);
            return;
        }
        for (int32_t i = 0; i < n && f->filerStatus() == Ncad::eOk; ++i) {
            auto mesh = std::make_unique<VySpTriMesh>();
            formwell::passStatus(f, mesh->fileInFields(f));
            s.push_back(std::move(mesh));
        }
    }
    template <class M> static void release(M& m)
    {
        for (int i = 0; i < m.length(); ++i)
            delete m[i];
        m.setLogicalLength(0);
    }
    template <class M> void store(M& m, Stage<M>& s) const
    {
        // The old meshes are deleted before the new pointers come in. Each unique_ptr then gives
        // up its mesh, which leaves the list as the one place that deletes it.
        release(m);
        for (auto& mesh : s)
            m.append(mesh.release());
    }
    template <class M> void copy(M& to, const M& from) const
    {
        // The target's meshes are deleted first, so source and target must be different objects;
        // operator= ensures that with its self check. Null entries are dropped from the copy.
        release(to);
        for (int i = 0; i < from.length(); ++i)
            if (from[i])
                to.append(new VySpTriMesh(*from[i]));
    }
};

} // namespace

template <> struct formwell::FieldTable<VyMulSpTriMesh> {
    static constexpr Head kHead = Head::kAfterBase;
    static constexpr int16_t kWrite = VyMulSpTriMesh::kStreamVersion;
    static constexpr int16_t kRead = VyMulSpTriMesh::kStreamVersion;
    static const wchar_t* name() { return L"VyMulSpTriMesh"; }
    static auto fields()
    {
        return std::make_tuple(field(&VyMulSpTriMesh::m_subMeshes, SubMeshes32()),
                               field(&VyMulSpTriMesh::m_subMeshCount, NotFiled()));
    }
    static void afterRead(VyMulSpTriMesh& m) { m.m_subMeshCount = m.m_subMeshes.length(); }
};

VyMulSpTriMesh::VyMulSpTriMesh() = default;

VyMulSpTriMesh::VyMulSpTriMesh(const VyMulSpTriMesh& other) : VyShapeSymbol() { *this = other; }

VyMulSpTriMesh& VyMulSpTriMesh::operator=(const VyMulSpTriMesh& other)
{
    if (this != &other)
        formwell::copyFields(*this, other);
    return *this;
}

VyMulSpTriMesh::~VyMulSpTriMesh() { PointRelease(); }

void VyMulSpTriMesh::AddTriMesh(VySpTriMesh* mesh)
{
    assertWriteEnabled();
    if (!mesh)
        return;
    // From here on the list owns the mesh and PointRelease deletes it, so it must come from new,
    // must not be freed by the caller and must not be added twice.
    m_subMeshes.append(mesh);
    m_subMeshCount = m_subMeshes.length();
}

void VyMulSpTriMesh::RemoveTriMesh(VySpTriMesh* mesh)
{
    // The mesh leaves the list but is not deleted, so the destructor will no longer free it.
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
        // Sub meshes are numbered from 1 while they draw: three meshes get 1, 2 and 3, each with
        // the total 3. The reset after each one keeps its number from sticking to whatever is
        // drawn next.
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
    return formwell::writeFields(*this, filer);
}

Ncad::ErrorStatus VyMulSpTriMesh::fileInFields(QnDbFiler* filer)
{
    return formwell::readFields(*this, filer);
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
    // The pointers handed out are still owned by this entity, so the caller must not delete them.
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
        // The id goes through a local that is handed to the table and then set back on the mesh,
        // so a change made to it by that call would reach the mesh.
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
    // Meshes are paired by index. If the target has fewer, GetSubMesh gives null for the rest:
    // with three here and two there, the third is paired with null.
    for (int i = 0; i < m_subMeshCount; ++i)
        appendEntptrArrToDbDealMaterialInAPI(m_subMeshes[i], other->GetSubMesh(i), materials,
                                             textures);
    return true;
}
