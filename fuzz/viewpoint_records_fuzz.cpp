// Arbitrary bytes through the viewpoint and roam record readers. The first
// byte chooses: 0 a view record, 1 a roam record, 2 a camera path text made
// roam data. A record written from what was read reads back to the same
// text; a roam keeps a GUID id whatever the text says; roam data is one line.
#include "fuzz_support.h"

#include <QnRoamOperate.h>
#include <ViewPointReaders.h>
#include <ViewPointRecord.h>

#include <vyplat/Text.h>

using vyfuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::wstring text = vyplat::utf8ToWide(bytes);
    switch (data[0] % 3) {
    case 0: {
        ViewPointRecord r;
        r.FromXml(text);
        const std::wstring written = r.ToXml();
        ViewPointRecord back;
        back.FromXml(written);
        check(back.ToXml() == written);
        check(!r.ToJson().empty() && !r.ToOverrideJson().empty());
        // A text read directly reads as the DOM reads it; one that is not
        // leaves the record as it was.
        ViewPointRecord directly;
        ViewPointRecord throughDom = directly;
        const std::wstring before = directly.ToJson();
        if (viewpointstest::readWrittenViewRecord(text, directly)) {
            viewpointstest::readViewRecordThroughDom(text, throughDom);
            check(directly.ToXml() == throughDom.ToXml() &&
                  directly.ToJson() == throughDom.ToJson());
        } else {
            check(directly.ToJson() == before);
        }
        break;
    }
    case 1: {
        CQnRoamOperate r;
        r.FromXml(text);
        check(IsGuidText(r.id));
        CQnRoamOperate back;
        back.FromXml(r.ToXml());
        check(back.id == r.id);
        check(back.ToXml() == r.ToXml());
        break;
    }
    default: {
        const std::wstring line = CQnRoamOperate::DataFromPathText(bytes);
        check(line.find(L'\n') == std::wstring::npos);
        check(bytes.empty() == line.empty());
        break;
    }
    }
    return 0;
}
