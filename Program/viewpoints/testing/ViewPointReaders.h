#pragma once
// The two ways the library reads a view record's text, for programs outside
// it that hold one against the other: the exact written form read directly,
// and any text read through the DOM.
#include <string>

class ViewPointRecord;

namespace viewpointstest {

// False, with the record unchanged, for a text not in the written form.
bool readWrittenViewRecord(const std::wstring& text, ViewPointRecord& record);
void readViewRecordThroughDom(const std::wstring& text, ViewPointRecord& record);

} // namespace viewpointstest
