// Tolerance records, the tolerance stack, the context and the library log.
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <string>

#include <vyplat/Paths.h>
#include <vyplat/Text.h>

#include "QnGeContext.h"
#include "QnGeTol.h"
#include "test_support.h"

namespace {

// Pops the shared stack until it is empty, so each test starts clean.
void drainStack()
{
    for (int i = 0; i < 100000; ++i) {
        QnGeTol probe;
        probe.setAppTolerance(-123456.0);
        probe.pop();
        if (probe.getAppTolerance() == -123456.0)
            return;
    }
}

QnGeTol makeTol(double app, double ep, double ev, double pv)
{
    QnGeTol t;
    t.setAppTolerance(app);
    t.setEqualPoint(ep);
    t.setEqualVector(ev);
    t.setParallelVector(pv);
    return t;
}

void expectSameTol(const QnGeTol& a, const QnGeTol& b)
{
    EXPECT_EQ(a.getAppTolerance(), b.getAppTolerance());
    EXPECT_EQ(a.equalPoint(), b.equalPoint());
    EXPECT_EQ(a.equalVector(), b.equalVector());
    EXPECT_EQ(a.parallelVector(), b.parallelVector());
}

// Captures what the library writes to its log during `body`.
template <class F> std::string captureLog(F body)
{
    FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    FILE* old = qnge_redirect_log(f);
    body();
    qnge_redirect_log(old);
    std::string text;
    std::rewind(f);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    return text;
}

} // namespace

using TolTest = GeContextTest;

TEST_F(TolTest, DefaultRecordAndScaledEqualVector)
{
    const QnGeTol t;
    EXPECT_EQ(t.equalPoint(), 1e-10);
    EXPECT_EQ(t.equalVector(), 1e-12);
    EXPECT_EQ(t.parallelVector(), 1e-7);
    EXPECT_EQ(t.getAppTolerance(), 1.0);

    // Only the equal-vector value is scaled, once when stored and once when read.
    QnGeTol s;
    s.setAppTolerance(2.0);
    s.setEqualVector(1e-6);
    s.setEqualPoint(1e-6);
    EXPECT_DOUBLE_EQ(s.equalVector(), 4e-6);
    EXPECT_EQ(s.equalPoint(), 1e-6);

    // Copies carry every field.
    QnGeTol c;
    c = s;
    expectSameTol(c, s);
    QnGeTol m;
    m = QnGeTol(s);
    expectSameTol(m, s);
}

TEST_F(TolTest, StackRestoresWholeRecordsInLastInFirstOutOrder)
{
    drainStack();
    const QnGeTol a = makeTol(1.0, 1e-3, 1e-4, 1e-5);
    const QnGeTol b = makeTol(3.0, 2e-3, 2e-4, 2e-5);
    QnGeTol work = a;
    work.push();
    work = b;
    work.push();
    work = makeTol(9.0, 9.0, 9.0, 9.0);

    work.pop();
    expectSameTol(work, b);
    work.pop();
    expectSameTol(work, a);

    // The stack is empty again: pop leaves the record alone.
    const QnGeTol before = makeTol(5.0, 5e-5, 5e-6, 5e-7);
    work = before;
    work.pop();
    expectSameTol(work, before);
}

TEST_F(TolTest, StackIsSharedByEveryRecordAndTheContext)
{
    drainStack();
    QnGeContext::gTol = makeTol(1.0, 7e-7, 7e-8, 7e-9);
    QnGeContext::pushTol();
    QnGeContext::gTol.setEqualPoint(0.5);

    // Another record pops what the context pushed.
    QnGeTol other;
    other.pop();
    EXPECT_EQ(other.equalPoint(), 7e-7);
    EXPECT_EQ(other.parallelVector(), 7e-9);

    other.push();
    QnGeContext::popTol();
    EXPECT_EQ(QnGeContext::gTol.equalPoint(), 7e-7);
}

TEST_F(TolTest, ContextStateAtLoad)
{
    // The library starts in the column form; other libraries switch it.
    EXPECT_EQ(QnGeContext::gMatrixForm, kMatrixFormColumn);
    EXPECT_EQ(QnGeContext::gUnitScale, 1.0);
    EXPECT_EQ(getQnGeContext()->getUnitScale(), 1.0);
    EXPECT_EQ(getQnGeContext(), getQnGeContext());
    EXPECT_EQ(QnGeContext::gOrthoVector, nullptr);
    expectSameTol(QnGeContext::gTol, QnGeTol());
}

TEST_F(TolTest, LogFileIsARegularFileInThePrivateTempFolder)
{
    const std::wstring folder = vyplat::tempFolder();
    ASSERT_FALSE(folder.empty());
    const std::string path = vyplat::toFsPath(folder + L"VennickLog.txt");
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    struct stat dir;
    ASSERT_EQ(stat(vyplat::toFsPath(folder).c_str(), &dir), 0);
    EXPECT_EQ(dir.st_mode & 0077, 0u) << "the folder must be private";
}

TEST_F(TolTest, PrintMatrixLayoutAndSmallValues)
{
    double id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const std::string text = captureLog([&] { qnge_print_matrix(L"", 4, 4, id, 4); });
    const std::string one = "    1.0000000", zero = "    0.0000000";
    EXPECT_EQ(text, one + zero + zero + zero + "\n" + zero + one + zero + zero + "\n" + zero +
                        zero + one + zero + "\n" + zero + zero + zero + one + "\n");

    // Below 1e-10 in magnitude is written as 0; -3e-10 keeps its sign.
    double small[3] = {5e-11, -3e-10, -2.5};
    const std::string t2 = captureLog([&] { qnge_print_matrix(L"Title", 1, 3, small, 3); });
    EXPECT_EQ(t2, "Title\n    0.0000000   -0.0000000   -2.5000000\n");

    // A stride longer than the row: values[c + stride * r].
    double grid[6] = {1, 2, 99, 3, 4, 99};
    const std::string t3 = captureLog([&] { qnge_print_matrix(L"", 2, 2, grid, 3); });
    EXPECT_EQ(t3, "    1.0000000    2.0000000\n    3.0000000    4.0000000\n");

    QnGeMatrix m;
    m(0, 3) = 12.5;
    const std::string t4 = captureLog([&] { qnge_print_matrix(m); });
    EXPECT_EQ(t4.substr(0, 53), "    1.0000000    0.0000000    0.0000000   12.5000000\n");
}

TEST_F(TolTest, MessagesUseTheCLocaleAndAreCut)
{
    // A locale with a decimal comma must not change the log's numbers.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    const bool haveComma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    const std::string t1 = captureLog([] { qnge_print_message(L"%d|%.2f|%ls", 42, 1.5, L"ab"); });
    EXPECT_EQ(t1, "42|1.50|ab");
    const std::string t2 = captureLog([] {
        double v[1] = {0.25};
        qnge_print_matrix(L"", 1, 1, v, 1);
    });
    EXPECT_EQ(t2, "    0.2500000\n");
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!haveComma)
        GTEST_LOG_(INFO) << "no comma locale installed; checked in the C locale only";

    // The text is written verbatim: a percent sign in an argument stays.
    EXPECT_EQ(captureLog([] { qnge_print_message(L"%ls", L"100%s"); }), "100%s");

    // At most 2999 characters.
    const std::wstring longText(5000, L'x');
    const std::string t3 = captureLog([&] { qnge_print_message(L"%ls", longText.c_str()); });
    EXPECT_EQ(t3.size(), 2999u);

    std::string out = "old";
    format_string(out, L"%d-%ls", 7, L"\u4e2d");
    EXPECT_EQ(out, "7-" + vyplat::wideToAnsi(L"\u4e2d"));
    EXPECT_EQ(out.size(), 4u); // one GBK character is two bytes
}

TEST_F(TolTest, NothingIsWrittenWithoutALog)
{
    FILE* old = qnge_redirect_log(nullptr);
    double v[1] = {1.0};
    qnge_print_message(L"%d", 1);
    qnge_print_matrix(L"t", 1, 1, v, 1);
    EXPECT_EQ(qnge_redirect_log(old), nullptr);
}
