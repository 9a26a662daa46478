#pragma once
// The two ways a view record's text is read into a record.
#include <string>

class ViewPointRecord;

namespace viewpoints {

// Reads a view record in exactly the form ViewPointRecord::ToXml writes for
// a record whose xml is the template, with attribute texts the DOM reads as
// they stand; false, with the record unchanged, for any other text.
bool readWrittenViewRecord(const std::wstring& text, ViewPointRecord& record);
// Reads any text through the DOM: the root <view> element's attributes and
// its own field elements; what is absent or does not parse changes nothing.
void readViewRecordThroughDom(const std::wstring& text, ViewPointRecord& record);

} // namespace viewpoints
