#pragma once
// Every shape class of the module. Those whose own fields are not kept yet
// are declared here: each is registered under its name and parent, files its
// stream version after (or, for spheres and cones, before) its base part,
// refuses a newer version with Ncad::eMakeMeProxy, and draws nothing.
#include "FormwellExport.h"
#include "QnDbObject.h"
#include "VyShapeSymbol.h"
#include "VySpChamber.h"
#include "VySpModelFiles.h"
#include "VySpSitePoints.h"

// A class with a stream version of its own.
#define FORMWELL_VERSIONED_SHAPE(CLASS, PARENT)                                                    \
    class FORMWELL_API CLASS : public PARENT {                                                     \
    public:                                                                                        \
        VYRX_DECLARE_MEMBERS(CLASS);                                                               \
        static const int16_t kStreamVersion;                                                       \
        CLASS();                                                                                   \
        ~CLASS() override;                                                                         \
        Ncad::ErrorStatus fileInFields(QnDbFiler* filer) override;                                 \
        Ncad::ErrorStatus fileOutFields(QnDbFiler* filer) const override;                          \
    }

// A class whose stream is only its base part's.
#define FORMWELL_BASE_STREAM_SHAPE(CLASS, PARENT)                                                  \
    class FORMWELL_API CLASS : public PARENT {                                                     \
    public:                                                                                        \
        VYRX_DECLARE_MEMBERS(CLASS);                                                               \
        CLASS();                                                                                   \
        ~CLASS() override;                                                                         \
    }

FORMWELL_VERSIONED_SHAPE(VySpEyePoint, QnDbObject);
FORMWELL_VERSIONED_SHAPE(VySpArc, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpBox, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpCircle, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpComboX, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpClipBox, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpCylinder, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpPoint, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpPolyline, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpTriangle, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpRoad, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpRectFace, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpArcRectFace, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VyDriverPathLine, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpShape, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpLight, VySpShape);
FORMWELL_VERSIONED_SHAPE(VySpSectPline, VyShapeSymbol);
FORMWELL_BASE_STREAM_SHAPE(VySpShadow, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpSphere, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpCone, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpText, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpSignBase, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpBillBoard, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpAutoTransform, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(CDbGeoSlope, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpEllipse, VyShapeSymbol);
FORMWELL_VERSIONED_SHAPE(VySpEllipsoid, VyShapeSymbol);
