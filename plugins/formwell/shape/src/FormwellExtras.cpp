/*
 * Carries field data beside a record as extended data on the object: a chain of class name, layout
 * number and the bytes as hex text. The bytes come from the memory filer of RecordExtras and stay
 * attached only while an OnRecord lives. On reading, takeFrom checks the chain, puts the bytes
 * back into the filer and removes the chain from the object.
 */
#include "FormwellExtras.h"

#include "resbuf.h"

#include <cwchar>
#include <memory>
#include <string>

namespace formwell {

const wchar_t* const kRecordExtrasApp = L"FormwellRecord";

namespace {

struct ChainDeleter {
    void operator()(resbuf* chain) const { acutRelRb(chain); }
};
using Chain = std::unique_ptr<resbuf, ChainDeleter>;

wchar_t* newText(const std::wstring& text)
{
    // The extra unit is for the terminator, which the copy below includes.
    auto* copy = new wchar_t[text.size() + 1];
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

int hexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

} // namespace

RecordExtras::RecordExtras(const wchar_t* className, int16_t layout)
    : m_className(className),
      m_layout(layout)
{
}

bool RecordExtras::empty() const
{
    const QnDbMemFile* file = m_filer.MemFile();
    return !file || file->length() == 0;
}

RecordExtras::OnRecord::OnRecord(const QnDbObject* object, const RecordExtras& extras)
    : m_object(const_cast<QnDbObject*>(object))
{
    // The record is written from a const object; its extended data is the
    // record's carrier for these fields and nothing else of it changes.
    m_object->replaceXData(kRecordExtrasApp, nullptr);
    if (extras.empty())
        return;
    const QnDbMemFile* file = extras.m_filer.MemFile();
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring hex;
    hex.reserve(2 * file->length());
    for (uint64_t i = 0; i < file->length(); ++i) {
        // The high half of the byte comes first: 0x2C becomes "2c". takeFrom relies on this order
        // and on the lower-case digits.
        hex += digits[file->data()[i] >> 4];
        hex += digits[file->data()[i] & 15];
    }
    // Only the head is owned; the other two are linked behind it and released with the chain.
    Chain name(acutNewRb(kResbufText));
    resbuf* layout = acutNewRb(kResbufShort);
    resbuf* fields = acutNewRb(kResbufText);
    name->value.text = newText(extras.m_className);
    name->next = layout;
    layout->value.shortValue = extras.m_layout;
    layout->next = fields;
    fields->value.text = newText(hex);
    m_object->replaceXData(kRecordExtrasApp, name.get());
}

RecordExtras::OnRecord::~OnRecord() { m_object->replaceXData(kRecordExtrasApp, nullptr); }

bool RecordExtras::takeFrom(QnDbObject* object)
{
    const resbuf* chain = object->xData(kRecordExtrasApp);
    bool taken = false;
    const resbuf* layout = chain ? chain->next : nullptr;
    const resbuf* fields = layout ? layout->next : nullptr;
    // Name, layout number and buffer types must all match, so data of another class or layout is
    // never taken as these fields.
    if (fields && chain->type == kResbufText && chain->value.text &&
        std::wcscmp(chain->value.text, m_className) == 0 && layout->type == kResbufShort &&
        layout->value.shortValue == m_layout && fields->type == kResbufText && fields->value.text) {
        const std::wstring hex = fields->value.text;
        std::string bytes;
        bytes.reserve(hex.size() / 2);
        // An odd length or one character that is no lower-case hex digit rejects the whole text;
        // nothing partial reaches the filer.
        bool whole = hex.size() % 2 == 0;
        for (size_t i = 0; whole && i < hex.size(); i += 2) {
            const int hi = hexValue(hex[i]), lo = hexValue(hex[i + 1]);
            whole = hi >= 0 && lo >= 0;
            bytes += static_cast<char>(hi << 4 | lo);
        }
        if (whole && m_filer.MemFile()->assign(bytes.data(), bytes.size())) {
            // Back to the start, so that the next read begins with the first field.
            m_filer.seek(0, 0);
            taken = true;
        }
    }
    // Removed whether or not it was taken. The text was copied before, so nothing here still needs
    // the chain.
    object->replaceXData(kRecordExtrasApp, nullptr);
    return taken;
}

void dropRecordExtras(QnDbObject* object) { object->replaceXData(kRecordExtrasApp, nullptr); }

} // namespace formwell
