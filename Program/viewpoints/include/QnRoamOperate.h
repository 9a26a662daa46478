#pragma once
// A roam ("漫游"): a recorded walk-through of the model. The record holds its
// id (a GUID text, also the name of its data file in the roam folder), the
// name and remarks shown in the roam list, and the whole camera path as one
// line of text: every line of the path file, each after one blank. The
// camera path reader takes the numbers as one sequence, so that line reads
// back as the path it came from.
#include <string>

// What reading or writing a roam's data file came to.
enum class RoamFileStatus {
    eOk,
    eNoData,     // writing: the record has no data
    eBadId,      // writing: the id is no GUID text, so it names no file
    eMissing,    // reading: nothing at the path
    eCannotOpen, // the file could not be opened or created
    eReadError,  // the file broke off while being read
    eWriteError, // the file could not be written in full
    eEmpty,      // reading: the file holds no text
};

class CQnRoamOperate {
public:
    // A new GUID id, the name "default", empty data and remarks.
    CQnRoamOperate();
    CQnRoamOperate(std::wstring name, std::wstring data, std::wstring remarks);

    // Reads id, name, data and remarks from a roam record (<roam> with the
    // four attributes); text that is no XML, another root, or an absent
    // attribute leaves the fields as they are, and an id that is no GUID
    // text is not taken. The xml field does not change.
    void FromXml(const std::wstring& text);
    // The record's xml with the current values; the record is not changed.
    std::wstring ToXml() const;

    // Writes the roam's data, unchanged and without a line end, to the file
    // named after its id in the roam folder, replacing it only when the new
    // file is complete. Answers its path, or "" when nothing was written
    // (the status tells why).
    static std::wstring WriteDataFile(const CQnRoamOperate& roam, const std::wstring& roamFolder,
                                      RoamFileStatus* status = nullptr);
    // Reads a camera path file into data: each line without its line end,
    // after one blank. Only eOk changes the data; a file that cannot be
    // opened is also logged ("error").
    RoamFileStatus LoadRoamData(const std::wstring& path);

    // A camera path text as roam data: each line without its line end,
    // after one blank; "" for an empty text.
    static std::wstring DataFromPathText(const std::string& text);

    // The roam record of the four values.
    static std::wstring RoamXml(const std::wstring& name, const std::wstring& id,
                                const std::wstring& data, const std::wstring& remarks);

    std::wstring id;
    std::wstring name;
    std::wstring data;
    std::wstring remarks;
    std::wstring xml; // made by the constructor
};

// Whether the text is a GUID as the records carry it: 36 characters,
// hexadecimal digits in groups of 8, 4, 4, 4 and 12 joined by '-'.
bool IsGuidText(const std::wstring& text);
