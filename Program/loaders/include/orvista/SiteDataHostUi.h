#pragma once
// The progress and messages of the site-data code shown through the host of
// a load.
#include "LoadHost.h"
#include "MonitorRecords.h"

namespace orvista {

class SiteDataHostUi : public SiteDataUi {
public:
    explicit SiteDataHostUi(LoadHost& host) : m_host(host) {}
    void progress(int step, int count, const std::wstring& text) override
    {
        m_host.progress(step, count, CString(text));
    }
    void message(const std::wstring& text, const std::wstring& caption) override
    {
        m_host.message(CString(text), CString(caption));
    }

private:
    LoadHost& m_host;
};

} // namespace orvista
