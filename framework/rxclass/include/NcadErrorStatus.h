#pragma once
// Framework-wide status values. 0 is success; every other value names one
// kind of failure. The numbers are stored by callers and compared across
// libraries, so they never change.

namespace Ncad {

enum ErrorStatus : int {
    eOk = 0,
    eNotApplicable = 1,        // nothing stored / class not registered or not creatable
    eInvalidInput = 3,         // null or bad argument, missing object, name too long
    eAlreadyInDb = 10,         // already present (pending list, bound id)
    eNoClassDictionary = 11,   // "ClassDictionary" is missing
    eWasAlreadyBound = 13,     // references bound again; texture unit without table
    eIdBoundByTable = 14,      // relevance(id) of a symbol table bound the id
    eNullDocument = 15,        // closeDocument with a null document
    eKeyNotFound = 22,         // no record or key of that name
    eDuplicateKey = 23,        // a command name already taken in its group
    eOutOfRange = 24,          // iterator position outside its range
    eUnknownClass = 35,        // a class named in a stream or file is not registered
    eBadFileHeader = 37,       // file header not recognised
    eCantOpenFile = 44,        // file cannot be opened for reading
    eNullImage = 53,           // a null image added to the texture table
    eBadVersion = 76,          // version 0 of a record; table iterator out of range
    eWasErased = 80,           // the object is erased
    eRecordErased = 81,        // the record found is erased
    eOnLockedLayer = 87,       // the entity lies on a locked layer
    eSeekNotFound = 93,        // iterator seek: entity or unit not found
    eDuplicateRecordName = 95, // a live record already has that name
    eNoDatabase = 124,         // the table or record belongs to no database
    eRecordNotFound = 128,     // table iterator seek: record not found
    eMakeMeProxy = 301,        // a stream or record of a newer version than the reader knows
    eBadTextureVersion = 312,  // version 0 of a texture unit or material-texture record
    eNoApplication = 337,      // no application object or document template
    eDuplicateImage = 362,     // the texture table already holds the same image
    eNotImplemented = 374,     // not implemented
    eUserCancelled = 430,      // the user cancelled the file prompt
    eBoxesApart = 551,         // two boxes are apart
    eBoxesOverlap = 552,       // two boxes overlap (touching included)
    eStreamTruncated = 600,    // a stream ended before the field was complete
    eStreamTooLarge = 601,     // a count read from a stream exceeds what the stream can hold
    eFileWriteFailed = 610,    // a file could not be created or written completely
    eBadCompressedData = 611,  // compressed data does not inflate to its stated length
};

} // namespace Ncad
