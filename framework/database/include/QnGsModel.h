#pragma once
// Graphics model: the scene of one database view. Declared by the object
// model; the graphics module implements it. The database hands its pending
// lists to the model registered for its current view.
#include <cstdint>
#include <vector>

#include "DbObjectId.h"
#include "OrvandelixExport.h"

class QnGiDrawable;
class QnDbObject;
class QnDbEntity;

class ORVANDELIX_API QnGsModel {
public:
    virtual ~QnGsModel();

    virtual bool addSceneGraphRoot(QnGiDrawable* drawable) = 0;
    virtual bool add(QnGiDrawable* drawable) = 0;
    virtual bool modi(QnGiDrawable* drawable) = 0;
    virtual bool erase(QnGiDrawable* drawable) = 0;
    virtual bool onadd(QnGiDrawable* drawable) = 0;
    // Processes a pending list (its objects in ascending id order, each id
    // once) and empties it.
    virtual bool DealEntArrRelation(std::vector<QnDbObject*>& objects) = 0;
    virtual bool DealEntArrRelation(std::vector<QnDbEntity*>& entities) = 0;
    virtual bool DealSingleEntRelation(QnDbEntity* entity) = 0;
    virtual bool StartingMySelf() = 0;
    virtual bool EndingMySelf() = 0;
};

// The hand-over of pending lists in progress on this thread: a number no
// other hand-over had, or 0 outside one. The four lists that one hand-over
// passes to the model are passed under the same number; announcing the
// added objects to the model (onadd) before it has a number of its own.
ORVANDELIX_API uint64_t currentHandOverSerial();
