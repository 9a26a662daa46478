#pragma once
// The progress and messages of the site-data code shown through the context
// of a load.
#include "LoadContext.h"
#include "MonitorRecords.h"

namespace orvista {

class SiteDataHostUi : public SiteDataUi {
public:
    explicit SiteDataHostUi(LoadContext& context) : m_context(context) {}
    void progress(int step, int count, const std::wstring& text) override
    {
        m_context.progress(step, count, CString(text));
    }
    void message(const std::wstring& text, const std::wstring& caption) override
    {
        m_context.message(CString(text), CString(caption));
    }

private:
    LoadContext& m_context;
};

} // namespace orvista
