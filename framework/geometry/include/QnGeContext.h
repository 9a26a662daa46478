#pragma once
// Library-wide geometry settings: the global tolerance and the matrix layout.
#include <cstdint>

#include "QnGeTol.h"
#include "VennickExport.h"

class QnGeVector;

// Layout of every 4x4 matrix built or read by the library.
//   kMatrixFormColumn: column vectors (p' = M x p), axes in columns 0-2,
//                      translation in elements 3, 7, 11.
//   kMatrixFormRow:    row vectors (p' = p x M), axes in rows 0-2,
//                      translation in elements 12, 13, 14.
enum QnMatrixForm : int32_t { kMatrixFormColumn = 0, kMatrixFormRow = 1 };

enum GraphicsPlatfrom : int32_t { kGraphicsPlatformDefault = 0 };

typedef void (*QnGeOrthoVectorFunc)(const QnGeVector& in, QnGeVector& out);

class VENNICK_API QnGeContext {
public:
    QnGeContext();
    QnGeContext(const QnGeContext&);
    virtual ~QnGeContext();
    QnGeContext& operator=(const QnGeContext&);

    // Tolerance used by every operation that is not given one.
    static QnGeTol gTol;
    // Read at every call that places or reads axes and translations; the
    // library starts with the column form.
    static QnMatrixForm gMatrixForm;
    static double gUnitScale;
    static GraphicsPlatfrom gGraphicsPlatform;
    // When set, QnGeVector::perpVector asks this function for its candidate.
    static QnGeOrthoVectorFunc gOrthoVector;

    static void pushTol();
    static void popTol();

    double getUnitScale();
};

VENNICK_API QnGeContext* getQnGeContext();

// Log file of the library ("VennickLog.txt" in the user's temporary folder).
// Format strings follow the C library: %ls for wide strings.
#include <string>
VENNICK_API void qnge_print_message(const wchar_t* format, ...);
VENNICK_API void qnge_print_matrix(const wchar_t* title, int rows, int columns, double* values,
                                   int stride);
VENNICK_API void format_string(std::string& out, const wchar_t* format, ...);
// Sends further log output to `file` (null: nowhere) and answers the stream
// used until now; the caller owns both. Lets a host or a test capture the log.
#include <cstdio>
VENNICK_API FILE* qnge_redirect_log(FILE* file);
