#pragma once
// The parts of a mesh entity that most entities leave empty, kept out of
// line (shared by the entity and its field stream).
#include "QnGeMatrix.h"
#include "VyDbEntity.h"

// Every text in a field of its full size.
struct VyDbEntity::Texts {
    char guid[kTextBytes] = {};
    char number[kTextBytes] = {};
    char name[kTextBytes] = {};
    char showName[kTextBytes] = {};
    char typeCode[kTextBytes] = {};
    char labelText[kTextBytes] = {};
    char labelFont[kTextBytes] = {};
    char textureName[kPathBytes] = {};
    char photoName[kPathBytes] = {};
    wchar_t poolKey[kPoolKeyChars] = {};
};

struct VyDbEntity::Placements {
    QnGeMatrix heft;
    QnGeMatrix placeHolder;
    QnGeMatrix trans;
    QnGeMatrix rotate;
    QnGeMatrix scale;
};
