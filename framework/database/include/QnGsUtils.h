#pragma once
// Graphics utilities: state the graphics module keeps beside its views.
// Declared by the framework; the graphics module implements it.
#include "OrvandelixExport.h"

class CQnGpViewBaseUtils;
class CStatusControl;
class QnGiImageOperate;

class ORVANDELIX_API QnGsUtils {
public:
    virtual ~QnGsUtils();

    // The interaction state object, or null.
    virtual CStatusControl* GetStatusHandlesControl() = 0;
    // Stores the four entry points of a draw-graph library (create, delete,
    // draw, owner), nulls when no graphics library has them.
    virtual void SetDrawGraphInterFace(void* create, void* destroy, void* draw, void* owner) = 0;
    // The file-version value, 0 in new utilities. Mesh entity streams carry
    // their own fields only while it is 1.
    virtual int GetFileVersion() = 0;
    virtual void SetFileVersion(int version) = 0;
    // The view utilities of the graphics module, or null.
    virtual CQnGpViewBaseUtils* GetGpViewBaseUtils() = 0;
    // The image-operations object, owned by the utilities.
    virtual QnGiImageOperate* GetImageOperate() = 0;

protected:
    QnGsUtils() = default;
};
