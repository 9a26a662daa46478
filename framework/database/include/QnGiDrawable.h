#pragma once
// The drawable interface: every object that the graphics side can show.
//
// This header is owned by the object model (QnDbObject derives from it).
// worldDraw, the drawing step that the graphics model runs for each entity,
// is implemented with the other drawing interfaces (QnGiWorldDraw,
// QnGiWorldGeometry and the traits) in their own source.
#include <cstdint>

#include "DbObjectId.h"
#include "OrvandelixExport.h"
#include "VyRxObject.h"

class QnGsNode;
class QnGiWorldDraw;

class ORVANDELIX_API QnGiDrawable : public VyRxObject {
public:
    VYRX_DECLARE_MEMBERS(QnGiDrawable);

    enum DrawableType : int32_t {
        kGeometry = 0,
    };

    ~QnGiDrawable() override;

    virtual int isPersistent() const;
    virtual DbObjectId id();
    virtual DrawableType drawableType();
    virtual void setGsNode(QnGsNode* node) = 0;
    virtual QnGsNode* gsNode() const = 0;
    virtual int RolloverHit(unsigned long, unsigned long, int);
    virtual int subWorldDraw(QnGiWorldDraw* draw) = 0;

    // Draws the drawable through the world draw (mesh entities only).
    int worldDraw(QnGiWorldDraw* draw);

protected:
    QnGiDrawable();
    QnGiDrawable(const QnGiDrawable&) = delete;
    QnGiDrawable& operator=(const QnGiDrawable&) = delete;
};
