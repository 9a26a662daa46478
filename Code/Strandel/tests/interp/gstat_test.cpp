// Inverse distance and ordinary Kriging against R's gstat on the same
// samples, variogram and neighbourhood (every sample). Skipped when R with
// gstat is not installed.
#include "CInterpolationIDW.h"
#include "CInterpolationKriging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace Vask;

namespace {

// Starts a throwaway R process that only loads the package. Exit status 0 needs both steps to
// work: a missing Rscript makes the shell return non-zero, and so does a failing library() call.
bool haveGstat()
{
    return std::system("Rscript -e 'suppressMessages(library(gstat))' >/dev/null 2>&1") == 0;
}

// Owns a scratch directory for one test. The destructor also runs when a failing ASSERT returns
// early, so the CSV files and the script go away on each of those paths. An empty path means that
// no directory was made.
struct TempDir {
    std::string path;
    TempDir()
    {
        // A writable array, because mkdtemp puts the final name over the X characters in place.
        char tmpl[] = "/tmp/gstat_XXXXXX";
        if (mkdtemp(tmpl))
            path = tmpl;
    }
    ~TempDir()
    {
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }
};

} // namespace

TEST(GstatComparison, IdwAndOrdinaryKrigingAgree)
{
    if (!haveGstat())
        GTEST_SKIP() << "R with gstat is not installed (Debian r-cran-gstat): comparison skipped";
    TempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // The fixed seed gives the same samples on each run, so a failure can be repeated.
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> u(0.0, 40.0);
    std::vector<CGeoAttributePoint3d> samples, targets;
    for (int i = 0; i < 50; ++i) {
        const double x = u(rng), y = u(rng);
        samples.emplace_back(5e5 + x, 3.5e6 + y, 0, std::cos(x / 9) * 10 + y * 0.3);
    }
    for (int i = 0; i < 20; ++i)
        targets.emplace_back(5e5 + u(rng), 3.5e6 + u(rng), 0, 0);
    {
        // The enclosing block closes both streams, which flushes them before R reads the files.
        std::ofstream s(dir.path + "/samples.csv"), t(dir.path + "/targets.csv");
        // 17 significant digits bring a double back exactly. The default of 6 would write
        // 3500012.3 as 3.50001e+06 and shift the points.
        s.precision(17);
        t.precision(17);
        s << "x,y,v\n";
        for (const auto& p : samples)
            s << p.x << ',' << p.y << ',' << p.attribute() << '\n';
        t << "x,y\n";
        for (const auto& p : targets)
            t << p.x << ',' << p.y << '\n';
    }
    // Models fixed: linear of slope 0.8, exponential and Gaussian of sill 12
    // and range 15 (gstat's "Lin", "Exp", "Gau").
    const std::string script = R"(
suppressMessages({library(gstat); library(sp)})
d <- read.csv("DIR/samples.csv"); coordinates(d) <- ~x+y
t <- read.csv("DIR/targets.csv"); coordinates(t) <- ~x+y
out <- data.frame(idw = idw(v~1, d, t, idp = 2, debug.level = 0)$var1.pred)
out$lin <- krige(v~1, d, t, model = vgm(0.8, "Lin", 0), debug.level = 0)$var1.pred
out$exp <- krige(v~1, d, t, model = vgm(12, "Exp", 15), debug.level = 0)$var1.pred
out$gau <- krige(v~1, d, t, model = vgm(12, "Gau", 15), debug.level = 0)$var1.pred
write.csv(format(out, digits = 17), "DIR/out.csv", row.names = FALSE)
)";
    std::string text = script;
    for (size_t at; (at = text.find("DIR")) != std::string::npos;)
        text.replace(at, 3, dir.path);
    // The temporary stream is destroyed at the end of this statement, so the script is complete on
    // disk before Rscript starts.
    std::ofstream(dir.path + "/run.R") << text;
    ASSERT_EQ(std::system(("Rscript '" + dir.path + "/run.R' >/dev/null 2>&1").c_str()), 0);

    std::ifstream in(dir.path + "/out.csv");
    std::string line;
    // Drops the header row with the column names.
    std::getline(in, line);
    CInterpolationIDW idw(samples);
    CInterpolationKriging lin(samples), ex(samples), gau(samples);
    lin.setParameter(kOrdinaryKriging, 0, 0);
    lin.fixVariogram(0.8);
    ex.setParameter(kOrdinaryKriging, 3, 0);
    ex.setVariogramRange(15.0);
    ex.fixVariogram(12.0);
    gau.setParameter(kOrdinaryKriging, 1, 0);
    gau.setVariogramRange(15.0);
    gau.fixVariogram(12.0);
    size_t rows = 0;
    for (const auto& target : targets) {
        ASSERT_TRUE(std::getline(in, line));
        // format() turns the numbers into text, which write.csv puts in quotes. With blanks for
        // quotes and commas, "1.5","2.5" reads as two plain numbers.
        for (char& c : line)
            if (c == ',' || c == '"')
                c = ' ';
        std::istringstream fields(line);
        double want[4];
        for (double& w : want)
            fields >> w;
        ASSERT_FALSE(fields.fail()) << line;
        // calculation() writes its result into the point it is given, so each interpolator gets
        // its own copy.
        CGeoAttributePoint3d a = target, b = target, c = target, d = target;
        idw.calculation(a);
        lin.calculation(b);
        ex.calculation(c);
        gau.calculation(d);
        // Same order as the columns of out.csv: idw, lin, exp, gau.
        const double got[4] = {a.attribute(), b.attribute(), c.attribute(), d.attribute()};
        // The tolerance is relative above 1 and absolute below: a reference of 15 allows 1.5e-8,
        // one of 0.2 allows 1e-9.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[k], want[k], 1e-9 * std::max(1.0, std::fabs(want[k])))
                << "column " << k << " row " << rows;
        ++rows;
    }
    EXPECT_EQ(rows, targets.size());
}
