#pragma once
// VyMulSpTriMesh: one entity made of several triangle meshes. The sub meshes
// are owned by the multi-mesh, filed inside its record and drawn, coloured
// and made transparent through it; they are never database entities.
//
// Field stream, after the shape-symbol part: Int16 version (2), Int32 number
// of sub meshes, then each sub mesh's whole record. A record that fails
// leaves the list as it was.
#include "FormwellExport.h"
#include "FormwellFieldTable.h"
#include "VyShapeSymbol.h"
#include "VySpTriMesh.h"
#include "WqArray.h"

class FORMWELL_API VyMulSpTriMesh : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VyMulSpTriMesh);

    static constexpr int16_t kStreamVersion = 2;

    VyMulSpTriMesh();
    VyMulSpTriMesh(const VyMulSpTriMesh& other);
    VyMulSpTriMesh& operator=(const VyMulSpTriMesh& other);
    ~VyMulSpTriMesh() override;

    // Takes ownership; a null mesh is not added.
    void AddTriMesh(VySpTriMesh* mesh);
    // Hands the mesh back to the caller (not deleted); nothing when absent.
    void RemoveTriMesh(VySpTriMesh* mesh);
    void RemoveTriMesh(int index);
    int GetSubNum();
    VySpTriMesh* GetSubMesh(int index);
    // Deletes every sub mesh.
    void PointRelease();

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;
    Ncad::ErrorStatus setColor(const unsigned long& color, int subents = 1) override;
    Ncad::ErrorStatus setColor(const VyDbCmColor& color, int subents = 1) override;
    Ncad::ErrorStatus setTransparency(const unsigned short& value, int subents = 1) override;
    void SetRegenButNoAllCreateGeometry(bool value) override;
    void SetIsCalcRegenedTri(bool value) override;
    Ncad::ErrorStatus GetSubEnts(WqArray<QnDbEntity*>* out) override;
    // Re-links every sub mesh's material-texture record through the working
    // database's material-texture table; 0.
    Ncad::ErrorStatus relevance() override;
    // Carries each sub mesh's material over to the same sub mesh of
    // `target`; false when target is not a multi-mesh.
    bool appendEntptrArrToDbDealMaterial(QnDbEntity* target, VyDbMaterialTextureTable* materials,
                                         VyDbTextureTable* textures) override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VyMulSpTriMesh>;
    int m_subMeshCount = 0;
    WqArray<VySpTriMesh*> m_subMeshes;
};
