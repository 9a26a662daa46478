#pragma once
// The file formats the program knows, in one table: each row names its
// extensions, the filter text of its open dialog, how the document opens
// such a file and the reader that turns it into entities. The loader
// dispatch, the document's open and load commands and the file dialogs all
// read this table; a new format is a folder of its reader plus one row.
#include "orvista/ModelStore.h"

#include <functional>
#include <string>
#include <vector>

namespace orvista {

struct LoadResult {
    std::wstring xml;          // "" when nothing was added
    std::vector<uint64_t> ids; // the new entities, in the order they were added
    std::wstring error;        // why nothing was read ("" on success)
};

struct LoadHooks {
    // Command words for the view ("redrawall", "operView leftfront").
    std::function<void(const std::wstring&)> command;
    // Progress: step 0 begins a run of total steps, -1 ends it.
    std::function<void(int64_t step, int64_t total, const std::wstring& text)> progress;
    // Manual placement (modes 3 and up): hands the boxes and new ids to the
    // model position dialog; singlePoint is set for mode 3.
    std::function<void(const Box3& current, const Box3& added, const std::vector<uint64_t>& ids,
                       bool singlePoint)>
        manualPlacement;
    // The rest of the working model that the store does not hold (geology
    // bodies, labels, chambers): how many entities and their box. Placement
    // measures the new entities against the whole model.
    size_t otherEntities = 0;
    Box3 otherExtents;
};

// A reader adds the entities of one file to the model, appends their ids
// and the item-tree XML of what it added to the result, and answers false
// (with the reason in result.error) when it added nothing.
using FormatReader = bool (*)(ModelStore& store, const std::wstring& path, LoadResult& result,
                              const LoadHooks& hooks);

// What a one-entity reader does with the entity it made: gives it a new
// GUID, adds it to the model and the GUID index, appends its id and makes
// the result's item tree (one entity item named like the entity, no layer).
uint64_t AddModelEntity(ModelStore& store, MeshEntity entity, LoadResult& result);

// How the document takes a file in.
enum class OpenAs {
    Model,    // read by the row's reader into the open model
    Geology,  // a geology model, read into the working database
    Database, // an object-database file: the working database reads it whole
    Project   // a project container
};

// Where a format is offered.
enum FormatOffer : unsigned {
    kOpenable = 1,     // the document opens it
    kInOpenFilter = 2, // listed in the filter of the open dialog
    kInLoadFilter = 4  // listed in the filter of the load-model dialog
};

struct FileFormat {
    std::wstring name;                    // short name, for messages and tests
    std::vector<std::wstring> extensions; // upper case, without the dot
    // The filter of the format's own file dialog: "text(*.EXT)|*.EXT;||";
    // "" when the format has no dialog of its own.
    std::wstring filter;
    OpenAs openAs = OpenAs::Model;
    FormatReader reader = nullptr; // null: no reader yet
    unsigned offers = 0;           // FormatOffer bits
};

class FormatTable {
public:
    // The program's table, in dispatch order (the first match wins).
    static FormatTable& Instance();

    // Adds a row after the others; an extension an earlier row already
    // claims keeps going to that row. Rows are added before the first load
    // (loads read the table on the loader worker's thread).
    void add(FileFormat format);
    const std::vector<FileFormat>& rows() const { return m_rows; }

    // The row of the file's extension (the text after the last dot of its
    // name, at most 8 characters, compared upper-cased); null when no row
    // claims it.
    const FileFormat* find(const std::wstring& path) const;
    // The row that holds the extension (any case, without the dot).
    const FileFormat* findExtension(const std::wstring& extension) const;
    // The first row that the document opens so (the project container,
    // the geology model); null when none.
    const FileFormat* firstOf(OpenAs openAs) const;
    // The lower-case extension, with its dot, of the files that projects
    // are saved in.
    std::wstring projectSuffix() const;

    // Filters of the file dialogs, in the dialogs' own form:
    // "text(*.a;*.b;) | *.a;*.b;||". The open dialog lists the project and
    // the files that open as a model; the load dialog the model files.
    std::wstring openFilter() const;
    std::wstring loadFilter() const;

private:
    FormatTable();
    std::wstring filterOf(unsigned offer, const wchar_t* text) const;
    std::vector<FileFormat> m_rows;
};

// "text(*.a;*.b;) | *.a;*.b;||" as a name filter of a file dialog that
// separates patterns by blanks: "text(*.a *.b)"; several filters are joined
// by ";;".
std::wstring DialogFilterToNameFilter(const std::wstring& filter);

} // namespace orvista
