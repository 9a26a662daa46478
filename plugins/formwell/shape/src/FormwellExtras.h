#pragma once
// Fields a shape record of the published layout cannot hold (library
// internal). A class writes its record exactly in the layout that every
// reader of the object-database file knows; what that layout loses (a
// direction filed as a vector the record stream drops, values wider than
// its fields, fields it has no place for) travels in the entity's extended
// data under the application name kRecordExtrasApp. Readers of the layout
// keep extended data they do not know and pass it over; this library reads
// it back after the record's own fields.
//
// The chain after the application's name: the class name (text), the
// number of the extras layout (16-bit) and the extra fields as one text of
// hexadecimal byte pairs, the fields' stream as the memory filer writes it.
#include "QnDbMemoryFiler.h"
#include "QnDbObject.h"

#include <cstdint>

namespace formwell {

extern const wchar_t* const kRecordExtrasApp;

// The extra fields of one record, written and read through the filer.
class RecordExtras {
public:
    RecordExtras(const wchar_t* className, int16_t layout);
    RecordExtras(const RecordExtras&) = delete;
    RecordExtras& operator=(const RecordExtras&) = delete;

    QnDbFiler* filer() { return &m_filer; }
    bool empty() const;

    // Puts the fields written so far on the object for as long as the
    // returned guard lives (the base part of its record files them); an
    // empty set puts nothing. The object is left as it was afterwards.
    class OnRecord {
    public:
        OnRecord(const QnDbObject* object, const RecordExtras& extras);
        ~OnRecord();
        OnRecord(const OnRecord&) = delete;
        OnRecord& operator=(const OnRecord&) = delete;

    private:
        QnDbObject* m_object;
    };

    // After the base part was read: takes the object's extras of this
    // class and layout off it into the filer (seeked to the start). False
    // when the record carried none (or another class's, or a damaged set);
    // the object never keeps them.
    bool takeFrom(QnDbObject* object);

private:
    const wchar_t* m_className;
    int16_t m_layout;
    QnDbFileMemFiler m_filer;
};

// Removes extras an object may still hold, before its record is read.
void dropRecordExtras(QnDbObject* object);

} // namespace formwell
