// Fuzz entry point of the command line. The first byte chooses which fields
// the command reads as numbers and which as texts; the rest, as UTF-8, is the
// argument text after the command word (and, once more, a whole command line
// of its own). Every field handed out must be one of the text's non-empty
// comma-separated pieces, in order, within the field limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "VyEdCommand.h"
#include "VyRxDictionary.h"
#include "VyRxFramework.h"
#include "fuzz_support.h"
#include "vyplat/Text.h"

namespace {

uint8_t gScript = 0;
std::vector<std::wstring> gFields; // what the command was handed, in order
bool gStoppedEarly = false;        // a number field refused a non-digit

void readFields()
{
    gFields.clear();
    gStoppedEarly = false;
    for (int i = 0; i < 64; ++i) {
        const bool asNumber = (gScript >> (i % 8)) & 1;
        int answer = -1;
        if (asNumber) {
            int value = -1;
            answer = vyedGetInt(nullptr, &value);
            if (value < -1)
                vyfuzz::check(false);
            if (value == -1) {
                // Nothing handed out: no field left, or one that is no number.
                gStoppedEarly = true;
                return;
            }
            gFields.push_back(std::to_wstring(value));
        } else {
            wchar_t* field = nullptr;
            answer = vyedGetString(nullptr, 0, &field);
            if (!field) {
                gStoppedEarly = true;
                return;
            }
            const std::wstring text(field);
            if (text.empty() || text.size() > 133 || text.find(L',') != std::wstring::npos)
                vyfuzz::check(false);
            gFields.push_back(text);
        }
        if (answer != 1 && answer != -1)
            vyfuzz::check(false);
        if (answer == -1)
            return;
    }
}

bool started()
{
    vyRxClassInitialize();
    std::atexit([] { vyRxClassUninitialize(); });
    auto* stack = VyEdCommandStack::cast(vyrxSysRegistry()->at(L"CAD_REGISTERED_COMMANDS"));
    return stack && stack->addCommand(L"FUZZ", L"_fz", L"fz", 0, readFields) == Ncad::eOk;
}

// The non-empty comma-separated pieces of the argument text.
std::vector<std::wstring> pieces(const std::wstring& text)
{
    std::vector<std::wstring> out;
    std::wstring piece;
    for (wchar_t c : text) {
        if (c == L',') {
            if (!piece.empty())
                out.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        out.push_back(piece);
    return out;
}

bool allDigits(const std::wstring& s)
{
    for (wchar_t c : s)
        if (c < L'0' || c > L'9')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = started();
    if (!ready || size == 0)
        return 0;
    gScript = data[0];
    const std::wstring args =
        vyplat::utf8ToWide(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    if (args.find(L'\0') != std::wstring::npos)
        return 0; // a command line is a C string: it ends at the first NUL

    if (vyedCommand((L"fz " + args).c_str()) != kVyCmdRan)
        vyfuzz::check(false);
    const std::vector<std::wstring> expected = pieces(args);
    if (gFields.size() > expected.size())
        vyfuzz::check(false);
    for (size_t i = 0; i < gFields.size(); ++i) {
        const bool asNumber = (gScript >> (i % 8)) & 1;
        if (asNumber) {
            // A number comes from a field of digits alone.
            if (!allDigits(expected[i]) || std::stoll(gFields[i]) != std::stoll(expected[i]))
                vyfuzz::check(false);
        } else if (gFields[i] != expected[i]) {
            vyfuzz::check(false);
        }
    }
    // Without a refusal every piece was handed out, unless one was too long.
    if (!gStoppedEarly && gFields.size() != expected.size() && gFields.size() < 64)
        vyfuzz::check(false);

    // The same text as a whole command line: any word, found or not.
    const int ran = vyedCommand(args.c_str());
    if (ran != kVyCmdRan && ran != kVyCmdNotFound && ran != 0)
        vyfuzz::check(false);
    return 0;
}
