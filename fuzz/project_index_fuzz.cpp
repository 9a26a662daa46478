// Arbitrary bytes read as a project index. A refused index leaves the
// content as it was; an accepted one, written again, reads back to the same
// sections, and its new text is stable: written once more it is the same bytes.
#include "ProjectIndex.h"
#include "fuzz_support.h"

using namespace orvista;
using vyfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    ProjectIndexContent content;
    content.coordName = L"before";
    ProjectIndexSections found;
    std::wstring error;
    if (!ReadProjectIndexText(bytes, content, found, error)) {
        check(!error.empty() && content.coordName == L"before" && content.roamsXml.empty());
        return 0;
    }
    const std::string written = WriteProjectIndexText(content);
    ProjectIndexContent again;
    ProjectIndexSections foundAgain;
    check(ReadProjectIndexText(written, again, foundAgain, error));
    check(again.coordName == content.coordName);
    check(again.viewPointsXml == content.viewPointsXml && again.roamsXml == content.roamsXml &&
          again.documentsXml == content.documentsXml &&
          again.commonTreeXml == content.commonTreeXml && again.geoTreeXml == content.geoTreeXml);
    check(WriteProjectIndexText(again) == written);
    return 0;
}
