#pragma once
// The parts of a mesh entity that most entities leave empty, kept out of
// line (shared by the entity and its field stream).
#include <memory>
#include <string>

#include "QnGeMatrix.h"
#include "VyDbEntity.h"

// The identity, label, font, texture and photo texts and the pool key. Each
// text is held at its own length (null while empty), cut as a field of its
// full size would cut it: 127 bytes, or 259 for the file names.
struct VyDbEntity::Texts {
    enum Field {
        kGuid,
        kNumber,
        kName,
        kShowName,
        kTypeCode,
        kLabelText,
        kLabelFont,
        kTextureName,
        kPhotoName,
        kFieldCount
    };

    const char* get(int field) const { return fields[field] ? fields[field].get() : ""; }
    void set(int field, const std::wstring& text);

    std::unique_ptr<char[]> fields[kFieldCount];
    std::unique_ptr<wchar_t[]> poolKey; // null while empty
};

struct VyDbEntity::Placements {
    QnGeMatrix heft;
    QnGeMatrix placeHolder;
    QnGeMatrix trans;
    QnGeMatrix rotate;
    QnGeMatrix scale;
};
