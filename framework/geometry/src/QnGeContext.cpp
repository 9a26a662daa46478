// Tolerances, the geometry context, the library log and the library's
// start-up and shutdown. Every exported constant of the value types is
// defined here, in the order in which the library builds them.
#include "QnGeContext.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include <vyplat/Locale.h>
#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include "QnGeBox.h"
#include "QnGeLine.h"
#include "QnGeMatrix.h"
#include "QnGePlane.h"
#include "QnGePoint.h"
#include "QnGeQuaternion.h"
#include "QnGeTol.h"
#include "QnGeVector.h"

namespace {

FILE* gLogFile = nullptr;

// Formats into a wide text of at most 2999 characters, numbers in the C
// locale whatever locale the process has set. Longer texts are cut.
std::wstring formatWide(const wchar_t* format, va_list args)
{
    if (!format)
        return std::wstring();
    std::vector<wchar_t> buf(3000);
    int n = -1;
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        n = vyplat::c_vswprintf(buf.data(), buf.size(), format, copy);
        va_end(copy);
        // vswprintf answers -1 both for a too small buffer and for a bad
        // conversion; stop growing at a sane size.
        if (n >= 0 || buf.size() >= (1u << 20))
            break;
        buf.resize(buf.size() * 4);
    }
    if (n < 0)
        return std::wstring();
    std::wstring text(buf.data(), static_cast<size_t>(n));
    if (text.size() > 2999)
        text.resize(2999);
    return text;
}

void writeLog(const std::wstring& text)
{
    if (!gLogFile)
        return;
    const std::string bytes = vyplat::wideToAnsi(text);
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), gLogFile);
}

} // namespace

// ---------------------------------------------------------------- QnGeTol

QnGeTol& QnGeTol::operator=(const QnGeTol& other)
{
    mAppTolerance = other.mAppTolerance;
    for (int i = 0; i < 5; ++i)
        mTol[i] = other.mTol[i];
    mFlag = other.mFlag;
    return *this;
}

QnGeTol& QnGeTol::operator=(QnGeTol&& other) { return *this = static_cast<const QnGeTol&>(other); }

// ------------------------------------------------------------- QnGeContext

QnGeContext::QnGeContext() = default;
QnGeContext::QnGeContext(const QnGeContext&) {}
QnGeContext::~QnGeContext() = default;
QnGeContext& QnGeContext::operator=(const QnGeContext&) { return *this; }

double QnGeContext::getUnitScale() { return gUnitScale; }

void QnGeContext::pushTol() { gTol.push(); }
void QnGeContext::popTol() { gTol.pop(); }

// ------------------------------------------------- constants, in load order

const QnGeBox QnGeBox::kNullBox(0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
static QnGeContext gContext;
QnGeTol QnGeContext::gTol;
QnMatrixForm QnGeContext::gMatrixForm = kMatrixFormColumn;
double QnGeContext::gUnitScale = 1.0;
GraphicsPlatfrom QnGeContext::gGraphicsPlatform = kGraphicsPlatformDefault;
QnGeOrthoVectorFunc QnGeContext::gOrthoVector = nullptr;
const QnGeLine QnGeLine::kXAxis(QnGePoint(0.0, 0.0, 0.0), QnGeVector(1.0, 0.0, 0.0));
const QnGeLine QnGeLine::kYAxis(QnGePoint(0.0, 0.0, 0.0), QnGeVector(0.0, 1.0, 0.0));
const QnGeLine QnGeLine::kZAxis(QnGePoint(0.0, 0.0, 0.0), QnGeVector(0.0, 0.0, 1.0));
const QnGeMatrix QnGeMatrix::kIdentity;
const QnGePlane QnGePlane::kXYPlane(0.0, 0.0, 1.0, 0.0);
const QnGePlane QnGePlane::kYZPlane(1.0, 0.0, 0.0, 0.0);
const QnGePlane QnGePlane::kZXPlane(0.0, 1.0, 0.0, 0.0);
const QnGePoint QnGePoint::kOrigin(0.0, 0.0, 0.0);
const QnGeQuaternion QnGeQuaternion::kQuaternionIdentity(1.0, 0.0, 0.0, 0.0);
static std::vector<QnGeTol> gTolStack;
const QnGeVector QnGeVector::kIdentity(0.0, 0.0, 0.0);
const QnGeVector QnGeVector::kXAxis(1.0, 0.0, 0.0);
const QnGeVector QnGeVector::kYAxis(0.0, 1.0, 0.0);
const QnGeVector QnGeVector::kZAxis(0.0, 0.0, 1.0);

QnGeContext* getQnGeContext() { return &gContext; }

void QnGeTol::push() { gTolStack.push_back(*this); }

void QnGeTol::pop()
{
    if (gTolStack.empty())
        return;
    *this = gTolStack.back();
    gTolStack.pop_back();
}

// ------------------------------------------------------------------ log

void qnge_print_message(const wchar_t* format, ...)
{
    if (!gLogFile)
        return;
    va_list args;
    va_start(args, format);
    const std::wstring text = formatWide(format, args);
    va_end(args);
    writeLog(text);
    std::fflush(gLogFile);
}

void qnge_print_matrix(const wchar_t* title, int rows, int columns, double* values, int stride)
{
    if (!gLogFile)
        return;
    std::wstring text;
    if (title && *title) {
        text += title;
        text += L'\n';
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            double v = values[c + stride * r];
            if (v < 1e-10 && v > -1e-10)
                v = 0.0;
            char field[64];
            vyplat::c_snprintf(field, sizeof field, " %12.7f", v);
            for (const char* p = field; *p; ++p)
                text += static_cast<wchar_t>(static_cast<unsigned char>(*p));
        }
        text += L'\n';
    }
    writeLog(text);
    std::fflush(gLogFile);
}

void qnge_print_matrix(const QnGeMatrix& m)
{
    qnge_print_matrix(L"", 4, 4, static_cast<double*>(m), 4);
}

void format_string(std::string& out, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = formatWide(format, args);
    va_end(args);
    out = vyplat::wideToAnsi(text);
}

FILE* qnge_redirect_log(FILE* file)
{
    FILE* previous = gLogFile;
    gLogFile = file;
    return previous;
}

// ------------------------------------------------- library load and unload

namespace {

// Opens the log when the library is loaded and closes it when it is
// unloaded. Defined after the constants, so it is destroyed before them.
struct VennickModule {
    FILE* ownLog = nullptr;

    VennickModule()
    {
        // The per-user private folder, and no link followed at the file
        // name, so a planted link cannot redirect the truncation.
        const std::wstring folder = vyplat::tempFolder();
        if (folder.empty())
            return;
        ownLog = vyplat::openFileNoFollow(folder + L"VennickLog.txt", "w");
        gLogFile = ownLog;
    }

    ~VennickModule()
    {
        if (gLogFile == ownLog)
            gLogFile = nullptr;
        if (ownLog) {
            std::fflush(ownLog);
            std::fclose(ownLog);
            ownLog = nullptr;
        }
    }
};

VennickModule gModule;

} // namespace
