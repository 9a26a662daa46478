#pragma once
// A project container read the way a reader built only from the file
// layouts would read it, without any of the program's readers: the
// container's member table and members, the project index as XML (a plain
// XML parser), and the object-database file's object records (zlib
// inflates each record; the field streams of the triangle-mesh and
// inflow-point shapes are taken apart field by field, behind the database
// object's, the entity's, the mesh entity's and the shape symbol's fields).
// Every read checks its bounds; a layout that does not match leaves `error`
// set.
#include <pugixml.hpp>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace independent {

// Little-endian cursor over bytes; any read past the end sets `bad`.
struct Cursor {
    const uint8_t* data = nullptr;
    size_t size = 0, at = 0;
    bool bad = false;

    bool need(size_t n)
    {
        if (bad || n > size - at) {
            bad = true;
            return false;
        }
        return true;
    }
    uint64_t le(int bytes)
    {
        if (!need(size_t(bytes)))
            return 0;
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t(data[at + i]) << (8 * i);
        at += size_t(bytes);
        return v;
    }
    int16_t i16() { return int16_t(le(2)); }
    uint16_t u16() { return uint16_t(le(2)); }
    int32_t i32() { return int32_t(le(4)); }
    uint32_t u32() { return uint32_t(le(4)); }
    uint64_t u64() { return le(8); }
    uint8_t u8() { return uint8_t(le(1)); }
    double f64()
    {
        const uint64_t bits = le(8);
        double v = 0;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    void skip(size_t n)
    {
        if (need(n))
            at += n;
    }
    // UInt64 count of UTF-16 units with the terminator, then the units.
    std::u16string str()
    {
        const uint64_t n = u64();
        if (n == 0 || n > (size - at) / 2) {
            bad = true;
            return {};
        }
        std::u16string s;
        for (uint64_t i = 0; i + 1 < n; ++i)
            s.push_back(char16_t(u16()));
        if (u16() != 0)
            bad = true;
        return s;
    }
};

inline std::string utf8(const std::u16string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 63));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 63));
            out += char(0x80 | (c & 63));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 63));
            out += char(0x80 | (c >> 6 & 63));
            out += char(0x80 | (c & 63));
        }
    }
    return out;
}

// ---- the container --------------------------------------------------------

struct Member {
    int64_t offset = 0, length = 0;
    int32_t reserved = 0, kind = 0;
    std::string name, sourcePath; // UTF-8
    std::string bytes;
};

inline std::string fixedText(const uint8_t* p, size_t units)
{
    std::u16string s;
    for (size_t i = 0; i < units; ++i) {
        const char16_t c = char16_t(p[2 * i] | p[2 * i + 1] << 8);
        if (!c)
            break;
        s.push_back(c);
    }
    return utf8(s);
}

// The members in container order; false with a reason when the layout does
// not hold.
inline bool readContainer(const std::string& file, std::vector<Member>& members, std::string& error)
{
    const auto* d = reinterpret_cast<const uint8_t*>(file.data());
    if (file.size() < 48 || fixedText(d, 16) != "QN-FILE-FM-VYPX" || d[30] || d[31]) {
        error = "no container magic";
        return false;
    }
    double version = 0;
    std::memcpy(&version, d + 32, 8);
    if (version != 1.01) {
        error = "container version " + std::to_string(version);
        return false;
    }
    Cursor c{d, file.size(), 40};
    const uint64_t n = c.u64();
    if (n > (file.size() - 48) / 1144) {
        error = "member table beyond the file";
        return false;
    }
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* r = d + 48 + i * 1144;
        Member m;
        Cursor f{r, 1144, 80};
        m.offset = int64_t(f.u64());
        m.length = int64_t(f.u64());
        m.reserved = f.i32();
        m.kind = f.i32();
        m.name = fixedText(r + 104, 260);
        m.sourcePath = fixedText(r + 624, 260);
        if (m.offset < 0 || m.length < 0 || uint64_t(m.offset) > file.size() ||
            uint64_t(m.length) > file.size() - uint64_t(m.offset)) {
            error = "member " + m.name + " beyond the file";
            return false;
        }
        m.bytes = file.substr(size_t(m.offset), size_t(m.length));
        members.push_back(m);
    }
    return true;
}

// ---- the object-database file --------------------------------------------

struct Record {
    std::string className;
    std::string fields; // the inflated field stream
};

// Reads one object record at c; false when it is not one.
inline bool readRecord(Cursor& c, Record& out)
{
    const std::u16string name = c.str();
    const int32_t n = c.i32();
    const int16_t kind = c.i16();
    const int32_t m = c.i32();
    if (c.bad || name.empty() || name.size() > 127 || n < 0 || kind != 2 || m < 0 ||
        !c.need(size_t(m)))
        return false;
    std::string plain(size_t(n), '\0');
    uLongf length = uLongf(n);
    if (uncompress(reinterpret_cast<Bytef*>(&plain[0]), &length, c.data + c.at, uLong(m)) != Z_OK ||
        length != uLongf(n))
        return false;
    c.at += size_t(m);
    out.className = utf8(name);
    out.fields = plain;
    return true;
}

// The object records of the file. The tables section ahead of them has
// layouts of its own; the objects section is found as the one place after
// the fixed head where Int16 0 and a record count begin a run of whole
// records that ends exactly where the header variables (extents, view
// record version 3 with or without the four view points, three light ids
// and the id counter) close the file.
inline bool readObjectRecords(const std::string& file, std::vector<Record>& records,
                              std::string& error)
{
    const auto* d = reinterpret_cast<const uint8_t*>(file.data());
    Cursor head{d, file.size(), 0};
    if (utf8(head.str()) != "RURORUZOZOZI VIR02" || head.i16() != 1 || head.i16() != 1 ||
        utf8(head.str()) != "CompressFlags:YES" || head.i16() != 0 || head.i16() != 1 ||
        head.i16() != 1 || head.i16() != 0 || head.bad) {
        error = "object-database head does not match";
        return false;
    }
    const size_t tablesAt = head.at;
    for (size_t p = tablesAt; p + 10 <= file.size(); ++p) {
        Cursor c{d, file.size(), p};
        if (c.i16() != 0)
            continue;
        const uint64_t count = c.u64();
        if (count > file.size() / 16)
            continue;
        std::vector<Record> found;
        bool whole = true;
        for (uint64_t i = 0; i < count && whole; ++i) {
            Record r;
            whole = readRecord(c, r);
            found.push_back(std::move(r));
        }
        if (!whole || c.bad)
            continue;
        const size_t rest = file.size() - c.at;
        if (rest != 66 && rest != 66 + 96)
            continue;
        Cursor vars{d, file.size(), c.at + 48};
        if (vars.i16() != 3)
            continue;
        records = std::move(found);
        return true;
    }
    error = "no objects section";
    return false;
}

// ---- field streams ---------------------------------------------------------

// What the reader takes from a shape record.
struct Shape {
    std::string className;
    std::string guid, number, name, showName, typeCode, layer;
    std::map<std::string, int> xdataApplications; // name -> entry count
    int16_t ownVersion = 0;
    // triangle mesh
    uint32_t points = 0, triangles = 0;
    // inflow point
    double centre[3] = {0, 0, 0};
    std::string text;
};

// The database object's fields (version 2), with the extended data.
inline void objectFields(Cursor& c, Shape& s)
{
    if (c.i16() != 2) {
        c.bad = true;
        return;
    }
    c.i32(); // own id
    c.i32(); // owner
    c.i32(); // layer id
    c.i16(); // extended-data number
    const int16_t apps = c.i16();
    for (int a = 0; a < apps && !c.bad; ++a) {
        const std::string app = utf8(c.str());
        const int16_t entries = c.i16();
        s.xdataApplications[app] = entries;
        for (int e = 0; e < entries && !c.bad; ++e) {
            switch (c.i16()) {
            case 5003:
            case 5010:
                c.i32();
                break;
            case 5005:
                c.u32();
                c.str();
                break;
            case 5009:
                c.skip(24);
                break;
            default:
                break;
            }
        }
    }
    for (int i = 0; i < 8; ++i)
        c.i16();
}

inline void colour(Cursor& c) { c.skip(1 + 3 + 2 + 1 + 24); }

// The entity's fields (version 4), the mesh entity's (version 5) and the
// shape symbol's version 1.
inline void entityFields(Cursor& c, Shape& s)
{
    objectFields(c, s);
    if (c.i16() != 4) {
        c.bad = true;
        return;
    }
    colour(c);
    s.layer = utf8(c.str());
    c.u8();        // visibility
    c.skip(8);     // highlight, wink (Booleans, four bytes each)
    c.u16();       // transparency
    c.i32();       // material id
    c.skip(5 * 2); // reserved
    if (c.i16() != 5) {
        c.bad = true;
        return;
    }
    c.skip(32 * 8); // the two matrices
    c.i16();        // pool id
    c.str();        // pool key
    c.i16();        // render mode
    c.skip(1);      // slice flag
    if (c.u32() != 5) {
        c.bad = true;
        return;
    }
    uint32_t l[5];
    for (uint32_t& v : l)
        v = c.u32();
    s.points = l[0];
    s.triangles = l[2];
    c.skip((uint64_t(l[0]) + l[1]) * 24);
    c.skip((uint64_t(l[2]) + l[3] + l[4]) * 12);
    c.skip(uint64_t(c.u32()) * 16); // operation geometry records
    s.guid = utf8(c.str());
    s.number = utf8(c.str());
    s.name = utf8(c.str());
    s.showName = utf8(c.str());
    s.typeCode = utf8(c.str());
    c.str(); // label text
    c.skip(1);
    colour(c);
    c.skip(24 + 4 + 8 + 1);
    c.str(); // label font
    c.skip(16);
    colour(c);
    c.str(); // texture
    c.str(); // photo
    c.skip(16);
    c.i16(); // display type
    const uint16_t groups = c.u16();
    for (int g = 0; g < groups && !c.bad; ++g) {
        c.str();
        const uint16_t pairs = c.u16();
        for (int p = 0; p < pairs && !c.bad; ++p) {
            c.str();
            c.str();
        }
    }
    const uint16_t links = c.u16();
    for (int k = 0; k < links && !c.bad; ++k)
        c.str();
    if (c.i16() != 1) // the shape symbol's version
        c.bad = true;
}

// A triangle mesh (own version 6) or an inflow point (own version 1, filed
// first; its direction goes through the vector type, which a record's
// stream does not carry); false when the stream does not end exactly after
// the fields of that version.
inline bool readShape(const Record& r, Shape& s)
{
    Cursor c{reinterpret_cast<const uint8_t*>(r.fields.data()), r.fields.size(), 0};
    s.className = r.className;
    if (r.className == "VySpTriMesh") {
        entityFields(c, s);
        s.ownVersion = c.i16();
        if (s.ownVersion != 6)
            return false;
        c.u16(); // line mode
        c.str(); // image path
        c.f64(); // texture scale
    } else if (r.className == "VySpInflowPoint") {
        s.ownVersion = c.i16();
        if (s.ownVersion != 1)
            return false;
        entityFields(c, s);
        for (double& v : s.centre)
            v = c.f64();
        c.f64(); // radius
        c.skip(1);
        s.text = utf8(c.str());
    } else {
        return false;
    }
    return !c.bad && c.at == c.size;
}

// ---- the project index -----------------------------------------------------

// The index text starts with the declaration the layout gives.
inline bool hasUtf8Declaration(const std::string& index)
{
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    return index.compare(0, declaration.size(), declaration) == 0;
}

// The names of an element's attributes, in order.
inline std::vector<std::string> attributeNames(const pugi::xml_node& e)
{
    std::vector<std::string> names;
    for (pugi::xml_attribute a : e.attributes())
        names.push_back(a.name());
    return names;
}

} // namespace independent
