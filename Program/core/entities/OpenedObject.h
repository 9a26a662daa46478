#pragma once
// The framework's open/close protocol held by scope: an object of the
// working database (an entity, a table, a record) opened by id or handed
// over just opened is closed when its pointer goes, on every way out of the
// scope; close() ends it sooner where the order matters (before the object
// is opened again, or before a redraw that must see it closed).
#include <DbObjectId.h>
#include <QnDbEntity.h>
#include <QnDbObject.h>
#include <VyDbOpen.h>

#include <memory>

// Closes an open object (never deletes it: the database owns it).
struct CloseOpenObject {
    void operator()(QnDbObject* object) const { object->close(); }
};

template <class T> class Opened : public std::unique_ptr<T, CloseOpenObject> {
public:
    using Base = std::unique_ptr<T, CloseOpenObject>;
    Opened() = default;
    // Takes over an object the caller has just opened (null: nothing).
    explicit Opened(T* object) : Base(object) {}
    // Closes the object now; the status of its close (eOk with none).
    Ncad::ErrorStatus close()
    {
        T* object = this->release();
        return object ? object->close() : Ncad::eOk;
    }
};

// The entity or object of that id opened in the mode; empty when the id is
// null or the object does not open (the open's status in `status` when
// asked for: eInvalidInput for a null id).
inline Opened<QnDbEntity> OpenEntity(const DbObjectId& id, WqDb::OpenMode mode,
                                     Ncad::ErrorStatus* status = nullptr)
{
    QnDbEntity* entity = nullptr;
    const Ncad::ErrorStatus es =
        id.isNull() ? Ncad::eInvalidInput : vydbOpenQnDbEntity(entity, id, mode);
    if (status)
        *status = es;
    return Opened<QnDbEntity>(es == Ncad::eOk ? entity : nullptr);
}

inline Opened<QnDbObject> OpenObject(const DbObjectId& id, WqDb::OpenMode mode)
{
    QnDbObject* object = nullptr;
    if (id.isNull() || vydbOpenQnDbObject(object, id, mode) != Ncad::eOk)
        return Opened<QnDbObject>();
    return Opened<QnDbObject>(object);
}
