#pragma once
// The file formats the program knows, in one table: each row names its
// extensions, the filter text of its open dialog, how the document opens
// such a file and the reader that turns it into entities. The loader
// dispatch, the document's open and load commands and the file dialogs all
// read this table; a new format is a folder of its reader plus one row.
#include "LoadHost.h"
#include "orvista/Box3.h"

#include <string>
#include <vector>

namespace orvista {

struct LoadResult {
    std::wstring xml;            // "" when nothing was added
    std::vector<DbObjectId> ids; // the new entities, in the order they were added
    std::wstring error;          // why nothing was read ("" on success)
    // What the dispatch found around the read: the database held no entity
    // before it (the view turns to its first model), and the placement by
    // hand (modes 3 and 4) that the caller carries out with the position
    // dialog, from the boxes of the model before and of the new entities.
    bool firstModel = false;
    bool placeByHand = false;
    bool singlePoint = false; // mode 3: by one base point
    Box3 current, added;
};

// A reader adds the entities of one file to the sink's database, appends
// their ids and the item-tree XML of what it added to the result, and
// answers false (with the reason in result.error) when it added nothing.
// Progress and messages are the context's; GUIDs, layers and the entities
// of the reader's records the sink's.
using FormatReader = bool (*)(LoadHost host, const std::wstring& path, LoadResult& result);

// How a one-mesh reader shows its entity.
struct MeshLook {
    std::wstring name, code, layer;
    uint32_t colour = 0xFFF8F8; // red in the low byte, then green, then blue
    std::wstring guid;          // "": a new one
};

// What a one-entity reader does with the mesh it read: the sink makes the
// triangle-mesh entity, which gets the look's GUID (a new one when it has
// none; the index replaces one that is taken), name, code,
// colour and layer and goes into the database; its id is appended and the
// result's item tree made (one entity item named like the entity, no
// layer). Null (with result.error) when the entity could not be made.
DbObjectId AddMeshEntity(LoadHost host, const LoadMeshData& mesh, const MeshLook& look,
                         LoadResult& result);

// How the document takes a file in.
enum class OpenAs {
    Model,    // read by the row's reader into the open model
    Geology,  // likewise; the document titles it after the project it names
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
    // claims keeps going to that row.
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
