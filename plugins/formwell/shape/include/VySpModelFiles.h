#pragma once
// Entities of models that live in outside files:
//   VySp3ds      a 3DS model whose file and texture bytes are kept in the
//                database after the first draw, so a saved database draws it
//                without the file;
//   VySpDxf      a DXF model by path, optionally under a pose;
//   VySpIve      a scene-graph model file by path, optionally under a pose;
//   VySpFbx      a model by path whose scene node is kept as a text
//                scene-graph stream once it has been drawn;
//   VySpUnivesal a textured triangle set, or (without points) an inner 3DS
//                model.
//
// Paths are filed as 512 bytes: the first 256 UTF-16 units of the path,
// zero-padded. A pose is a position, a rotation by an angle about an axis
// and a uniform scale; the graphics module receives the four values as they
// stand.
//
// Records (after the shape-symbol part):
//   VySp3ds  Int16 1; path; Int32 file length; the file bytes; Int32 texture
//            count n; n Int32 sizes; the n texture buffers; when n > 0, n
//            Int32 name sizes and the n names; Int32 10.
//   VySpDxf  Int16 2; path; Point3d position; Double axis x, y, z; Double
//            angle; Double scale; Int32 pose flag. Version 1 holds the path
//            only.
//   VySpIve  Int16 1; path; the pose as for VySpDxf. Older records hold only
//            the shape-symbol part and are still read.
//   VySpFbx  Int16 1; path; UInt32 n; n bytes of the scene-graph stream.
//   VySpUnivesal Int16 1; UInt64 point count; Point3d points; the whole
//            record of the inner 3DS entity.
// Sizes and counts read from a record are checked against the data left;
// a record is taken over only when it has been read whole.
#include "FormwellExport.h"
#include "FormwellFieldTable.h"
#include "QnGePoint.h"
#include "QnGeVector.h"
#include "VyShapeSymbol.h"
#include "WqArray.h"
#include "tagGeIndex3.h"

#include <cstdint>
#include <string>
#include <vector>

class QnGiWorldGeometry;

// The model reference the four file entities share.
struct FORMWELL_API VySpModelReference {
    static constexpr int kPathUnits = 512;      // terminator included
    static constexpr int kFiledPathBytes = 512; // 256 UTF-16 units

    std::wstring modelPath;
    QnGePoint posePosition;
    QnGeVector poseAxis;
    double poseAngle = 0.0;
    double poseScale = 1.0;
    int32_t hasPose = 0;

    // Keeps at most 511 characters.
    void setPath(const wchar_t* path);
    void setPose(const QnGePoint& position, const QnGeVector& axis, double angle, double scale);
    QnGeVector rotationVector() const;
    QnGeVector scaleVector() const;

    void writePath(QnDbFiler* filer) const;
    // The path of a record; empty with the filer's status set on failure.
    static std::wstring readPath(QnDbFiler* filer);
    void writePose(QnDbFiler* filer) const;
    // Reads a pose into this reference (only when it was read whole).
    bool readPose(QnDbFiler* filer);
};

class FORMWELL_API VySp3ds : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySp3ds);
    static const int16_t kStreamVersion;
    // The graphics module is asked for at most this many texture files.
    static constexpr int kMaxTextures = 256;

    VySp3ds();
    VySp3ds(const VySp3ds& other);
    VySp3ds& operator=(const VySp3ds& other);
    ~VySp3ds() override;

    void SetModelInfo(const wchar_t* path);
    void SetModelInfo(const wchar_t* path, QnGePoint& position, QnGeVector& axis, double angle,
                      double scale);
    const VySpModelReference& model() const { return m_model; }

    // Loads the file and its textures without leaving the model in the
    // scene: 1 when it loaded, 0 when bytes are held already or the file is
    // empty or cannot be read.
    int setAttributes(QnGiWorldDraw* draw);
    // Forgets the loaded bytes; the next draw reads the file again.
    void pointerRelease();

    int32_t fileLength() const { return static_cast<int32_t>(m_fileBytes.size()); }
    const std::vector<uint8_t>& fileBytes() const { return m_fileBytes; }
    int32_t textureCount() const { return static_cast<int32_t>(m_textureData.size()); }
    const std::vector<std::vector<uint8_t>>& textureData() const { return m_textureData; }
    // Names without folder, GBK bytes with their terminator.
    const std::vector<std::string>& textureNames() const { return m_textureNames; }

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    int loadFromFile(QnGiWorldGeometry* geometry);

    VySpModelReference m_model;
    std::vector<uint8_t> m_fileBytes;
    std::vector<std::vector<uint8_t>> m_textureData;
    std::vector<std::string> m_textureNames;
};

class FORMWELL_API VySpDxf : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpDxf);
    static const int16_t kStreamVersion;

    VySpDxf();
    VySpDxf(const VySpDxf& other);
    VySpDxf& operator=(const VySpDxf& other);
    ~VySpDxf() override;

    void SetModelInfo(const wchar_t* path);
    void SetModelInfo(const wchar_t* path, QnGePoint& position, QnGeVector& axis, double angle,
                      double scale);
    const VySpModelReference& model() const { return m_model; }

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpDxf>;
    VySpModelReference m_model;
};

class FORMWELL_API VySpIve : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpIve);
    static const int16_t kStreamVersion;

    VySpIve();
    VySpIve(const VySpIve& other);
    VySpIve& operator=(const VySpIve& other);
    ~VySpIve() override;

    void SetModelInfo(const wchar_t* path);
    void SetModelInfo(const wchar_t* path, QnGePoint& position, QnGeVector& axis, double angle,
                      double scale);
    const VySpModelReference& model() const { return m_model; }

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    VySpModelReference m_model;
};

class FORMWELL_API VySpFbx : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpFbx);
    static const int16_t kStreamVersion;

    VySpFbx();
    VySpFbx(const VySpFbx& other);
    VySpFbx& operator=(const VySpFbx& other);
    ~VySpFbx() override;

    void SetModelInfo(const wchar_t* path);
    void SetModelInfo(const wchar_t* path, QnGePoint& position, QnGeVector& axis, double angle,
                      double scale);
    const VySpModelReference& model() const { return m_model; }
    // The scene node the graphics module handed out (not owned).
    void* modelNode() const { return m_modelNode; }
    // The scene-graph stream of the model, once it has been drawn or read.
    const std::vector<uint8_t>& modelBytes() const { return m_modelBytes; }

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpFbx>;
    VySpModelReference m_model;
    void* m_modelNode = nullptr;
    std::vector<uint8_t> m_modelBytes;
};

class FORMWELL_API VySpUnivesal : public VyShapeSymbol {
public:
    VYRX_DECLARE_MEMBERS(VySpUnivesal);
    static const int16_t kStreamVersion;

    VySpUnivesal();
    VySpUnivesal(const VySpUnivesal& other);
    VySpUnivesal& operator=(const VySpUnivesal& other);
    ~VySpUnivesal() override;

    // Sets the inner model's path and loads it (VySp3ds::setAttributes).
    void Set3DSData(const wchar_t* path, QnGiWorldDraw* draw);
    // Copies the points; every three consecutive points make a triangle
    // when the count is a non-zero multiple of 3.
    void PointArray(const WqArray<QnGePoint>& points);
    const std::vector<QnGePoint>& points() const { return m_points; }
    const std::vector<tagGeIndex3>& triangles() const { return m_triangles; }
    VySp3ds& inner3ds() { return *m_inner; }

    Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;
    Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;

protected:
    int subWorldDraw(QnGiWorldDraw* draw) override;

private:
    friend struct formwell::FieldTable<VySpUnivesal>;
    void rebuildTriangles();

    std::vector<QnGePoint> m_points;
    std::vector<QnGePoint> m_texturePoints;
    std::vector<tagGeIndex3> m_triangles;
    VySp3ds* m_inner = nullptr;
};
