#pragma once
// Small value types of texture units and texture records, and the tool that
// files them.
#include <cstdint>

#include "NcadErrorStatus.h"
#include "OrvandelixExport.h"

class QnDbFiler;
class QnImage;

struct vec2d {
    double x = 0.0;
    double y = 0.0;
};

struct vec2i {
    int32_t x = 0;
    int32_t y = 0;
};

// Repetition of a texture image. Only the two counts are used (the graphics
// side multiplies s and t by them); on file they take 16 bits each.
struct RepeatStruct {
    int32_t repeatS = 1;
    int32_t repeatT = 1;
    double param1 = 0.0;
    double param2 = 0.0;
    bool flag = true;
    double param3 = 0.0;
    double param4 = 0.0;
};

// (s, t) of the four corners of an image.
struct textureCoord {
    vec2d st[4];
};

// Pixel positions of four corners.
struct pixelCoord {
    vec2i xy[4];
};

enum TextureUseMode : int32_t { kUseStretch = 0, kUseImageSize = 1, kUseAspectRatio = 2 };
enum TextureLocationXMode : int32_t { kLocationLeft = 0, kLocationRight = 1, kLocationXCentre = 2 };
enum TextureLocationYMode : int32_t { kLocationBottom = 0, kLocationTop = 1, kLocationYCentre = 2 };

// Material modes: stored, never interpreted by the framework.
enum MultiTextureMode : int32_t {};
enum LodMode : int32_t {};
enum MacroscopicMode : int32_t {};
enum ProceduralModelType : int32_t { kProceduralNone = 0, kProceduralBox = 3 };
enum TextureFaceType : int32_t {};
enum TriMeshType : int32_t {};

// Files the value types above. Integers go out as UInt16 (their low 16
// bits) and come back zero-extended. A read that fails leaves the value as
// it was and answers the filer's status.
class ORVANDELIX_API TextureRWTool {
public:
    Ncad::ErrorStatus writeRepeatStruct(const RepeatStruct& value, QnDbFiler* filer);
    Ncad::ErrorStatus readRepeatStruct(RepeatStruct& value, QnDbFiler* filer);
    Ncad::ErrorStatus writeVec2d(const vec2d& value, QnDbFiler* filer);
    Ncad::ErrorStatus readVec2d(vec2d& value, QnDbFiler* filer);
    Ncad::ErrorStatus writeTextureCoord(const textureCoord& value, QnDbFiler* filer);
    Ncad::ErrorStatus readTextureCoord(textureCoord& value, QnDbFiler* filer);
    Ncad::ErrorStatus writeVec2i(const vec2i& value, QnDbFiler* filer);
    Ncad::ErrorStatus readVec2i(vec2i& value, QnDbFiler* filer);
    Ncad::ErrorStatus writePixlCoord(const pixelCoord& value, QnDbFiler* filer);
    Ncad::ErrorStatus readPixlCoord(pixelCoord& value, QnDbFiler* filer);
    // Three UInt16: the definition, the width and the height of the image.
    // Reading takes the definition back only. 3 for a null argument.
    Ncad::ErrorStatus writeQnImage(const QnImage* image, QnDbFiler* filer);
    Ncad::ErrorStatus readQnImage(QnImage* image, QnDbFiler* filer);

private:
    uint16_t m_scratch = 0;
};
