/*
 * Holds one roam as four texts, carries them to and from a single XML element, and keeps the data
 * in a file named after the id. FromXml changes the fields but not xml; ToXml fills the fields
 * into a parsed copy of xml, so other attributes there are kept. Because the id becomes a file
 * name, FromXml and WriteDataFile both insist on a GUID. LoadRoamData replaces data only when the
 * file gave some text.
 */
#include "QnRoamOperate.h"

#include "RecordXml.h"

#include <WqLogger.h>

#include <vyplat/Folders.h>
#include <vyplat/Paths.h>
#include <vyplat/System.h>
#include <vyplat/Text.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>

namespace {

// FromXml and ToXml pair these by index with their own arrays of field pointers, so all three must
// keep the same order.
const char* const kAttributes[4] = {"name", "id", "data", "remarks"};

// The error number comes in as an argument because fetching the logger could change errno before
// the message is made.
void logOpenFailure(const std::wstring& path, int error)
{
    WqLogger* logger = WqLogger::getSysLogger();
    if (logger && logger->isEnabledFor(WqLogger::kError))
        logger->log(WqLogger::kError, __FILE__, __LINE__, "CQnRoamOperate::LoadRoamData",
                    L"打开漫游文件失败：%ls\n%ls", vyplat::utf8ToWide(std::strerror(error)).c_str(),
                    path.c_str());
}

} // namespace

// Takes only the bare 36-character form, with ASCII hexadecimal digits in either case; braces are
// refused. Such text can hold no path separator.
bool IsGuidText(const std::wstring& text)
{
    if (text.size() != 36)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != L'-')
                return false;
        } else if (!std::iswxdigit(static_cast<wint_t>(c)) || c > 0x7F) {
            return false;
        }
    }
    return true;
}

std::wstring CQnRoamOperate::RoamXml(const std::wstring& name, const std::wstring& id,
                                     const std::wstring& data, const std::wstring& remarks)
{
    using viewpoints::appendEscapedAttribute;
    std::wstring text = L"<?xml version=\"1.0\" encoding=\"utf-8\"?><roam name = \"";
    appendEscapedAttribute(text, name, true);
    text += L"\" id = \"";
    appendEscapedAttribute(text, id, true);
    text += L"\" data = \"";
    appendEscapedAttribute(text, data, true);
    text += L"\" remarks = \"";
    appendEscapedAttribute(text, remarks, true);
    text += L"\"/>";
    return text;
}

CQnRoamOperate::CQnRoamOperate() : CQnRoamOperate(L"default", L"", L"") {}

// Members are initialised in the order the class declares them, so xml must be declared after the
// four fields it is built from.
CQnRoamOperate::CQnRoamOperate(std::wstring name_, std::wstring data_, std::wstring remarks_)
    : id(vyplat::newGuidText()),
      name(std::move(name_)),
      data(std::move(data_)),
      remarks(std::move(remarks_)),
      xml(RoamXml(name, id, data, remarks))
{
}

// Unreadable text or a missing roam element changes nothing. An absent attribute leaves its field
// alone, while an empty one clears it, except for the id, which must be a GUID.
void CQnRoamOperate::FromXml(const std::wstring& text)
{
    pugi::xml_document doc;
    if (!viewpoints::loadXml(doc, text))
        return;
    const pugi::xml_node roam = doc.child("roam");
    if (!roam)
        return;
    std::wstring* fields[4] = {&name, &id, &data, &remarks};
    for (int k = 0; k < 4; ++k) {
        const pugi::xml_attribute a = roam.attribute(kAttributes[k]);
        if (!a)
            continue;
        std::wstring value = viewpoints::toWide(a.value());
        // The id names the roam's data file: only a GUID may.
        if (fields[k] == &id && !IsGuidText(value))
            continue;
        *fields[k] = std::move(value);
    }
}

std::wstring CQnRoamOperate::ToXml() const
{
    pugi::xml_document doc;
    // An xml that cannot serve as template is returned as it stands, without the current fields.
    if (!viewpoints::loadXml(doc, xml))
        return xml;
    pugi::xml_node roam = doc.child("roam");
    if (!roam)
        return xml;
    const std::wstring* fields[4] = {&name, &id, &data, &remarks};
    for (int k = 0; k < 4; ++k) {
        pugi::xml_attribute a = roam.attribute(kAttributes[k]);
        if (!a)
            a = roam.append_attribute(kAttributes[k]);
        a.set_value(viewpoints::toUtf8(*fields[k]).c_str());
    }
    return viewpoints::saveXml(doc);
}

std::wstring CQnRoamOperate::WriteDataFile(const CQnRoamOperate& roam,
                                           const std::wstring& roamFolder, RoamFileStatus* status)
{
    RoamFileStatus ignored;
    RoamFileStatus& result = status ? *status : ignored;
    // Both checks come before the file is opened, so a refused roam touches nothing on disk.
    if (roam.id.empty() || roam.data.empty()) {
        result = RoamFileStatus::eNoData;
        return std::wstring();
    }
    if (!IsGuidText(roam.id)) {
        result = RoamFileStatus::eBadId;
        return std::wstring();
    }
    std::wstring path = roamFolder;
    // An empty folder gets no separator, which would turn the bare id into a path at the root.
    if (!path.empty() && path.back() != L'/' && path.back() != L'\\')
        path += L'/';
    path += roam.id;
    vyplat::ReplacingFile out(path);
    if (!out.file()) {
        result = RoamFileStatus::eCannotOpen;
        return std::wstring();
    }
    const std::string bytes = viewpoints::toUtf8(roam.data);
    // A short write ends the condition before commit is called.
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size() || !out.commit()) {
        result = RoamFileStatus::eWriteError;
        return std::wstring();
    }
    result = RoamFileStatus::eOk;
    return path;
}

RoamFileStatus CQnRoamOperate::LoadRoamData(const std::wstring& path)
{
    // A missing file is reported by status alone, without a log entry.
    if (vyplat::linkKind(path) == vyplat::PathKind::None)
        return RoamFileStatus::eMissing;
    if (vyplat::pathKind(path) == vyplat::PathKind::Folder) {
        // No open was tried that could have set errno, so the code is given here.
        logOpenFailure(path, EISDIR);
        return RoamFileStatus::eCannotOpen;
    }
    std::string bytes;
    if (!vyplat::readFileBytes(path, bytes, false)) {
        // A file that opened but broke off while being read reports EIO.
        if (errno == EIO)
            return RoamFileStatus::eReadError;
        logOpenFailure(path, errno);
        return RoamFileStatus::eCannotOpen;
    }

    const std::wstring text = DataFromPathText(bytes);
    if (text.empty())
        return RoamFileStatus::eEmpty;
    data = text;
    return RoamFileStatus::eOk;
}

// Joins the lines into one, each with a space in front and without its line end: "a", CR, LF, "b"
// gives " a b". A final line break starts no further line.
std::wstring CQnRoamOperate::DataFromPathText(const std::string& bytes)
{
    std::string text;
    // Each space stands in for a line break, so the text grows by one byte at most, when the last
    // line has none.
    text.reserve(bytes.size() + 64);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        const size_t next = end == std::string::npos ? bytes.size() : end + 1;
        if (end == std::string::npos)
            end = bytes.size();
        size_t stop = end;
        // The comparison with start keeps an empty line from looking at the byte before it.
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        text += ' ';
        text.append(bytes, start, stop - start);
        start = next;
    }
    return vyplat::utf8ToWide(text);
}
