#pragma once
// The parts of a mesh entity that most entities leave empty, kept out of
// line (shared by the entity and its field stream).
#include <memory>
#include <string>
#include <vector>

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

struct VyDbEntity::Frames {
    QnGeMatrix entity;
    QnGeMatrix shape;
};

struct VyDbEntity::Label {
    bool show = false;
    QnGePoint position;
    int32_t alignment = 5;
    VyDbCmColor color{255, 0, 0};
    double size = 2.0;
    bool autoScale = false;
    double minScale = 0.0;
    double maxScale = kLabelMaxScale;

    // Field for field the same, numbers bit for bit and the colour with its
    // index, flag and stored name: what a stream of the two holds is the same.
    bool sameAs(const Label& other) const;
};

struct VyDbEntity::Properties {
    std::vector<CString> groups;
    std::vector<std::vector<CString>> keys;
    std::vector<std::vector<CString>> values;
    std::vector<CString> links;

    bool empty() const { return groups.empty() && keys.empty() && values.empty() && links.empty(); }
};

struct VyDbEntity::Placements {
    QnGeMatrix heft;
    QnGeMatrix placeHolder;
    QnGeMatrix trans;
    QnGeMatrix rotate;
    QnGeMatrix scale;
};
