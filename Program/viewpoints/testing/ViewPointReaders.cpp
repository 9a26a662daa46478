/*
 * Each function passes its arguments on unchanged; without the viewpoints:: qualifier, the call
 * would find itself and recurse.
 */
#include "ViewPointReaders.h"

#include "ViewPointXml.h"

namespace viewpointstest {

bool readWrittenViewRecord(const std::wstring& text, ViewPointRecord& record)
{
    return viewpoints::readWrittenViewRecord(text, record);
}

void readViewRecordThroughDom(const std::wstring& text, ViewPointRecord& record)
{
    viewpoints::readViewRecordThroughDom(text, record);
}

} // namespace viewpointstest
