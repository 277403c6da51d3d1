// Opening a specification listing of 50,000 lines: reading and cleaning it
// and building its tree model, against splitting the same text into lines.

#include "SpecsListing.h"
#include "SpecsTreeModel.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

// Builds the procedural listing once and keeps it in a function-local static. Each program brings
// five structure sections of 87 lines each: a seven-line header, then 40 pairs of a dash line and
// a paragraph line. That is 435 lines per program. The loop tests the size only between programs,
// so it ends after 115 programs with 50,025 lines.
const QStringList &procedural()
{
    static const QStringList lines = [] {
        static const char *const types[] = {"Interface  Structure", "Procedural Structure", "Decisional Structure",
                                            "Data Flow  Structure", "Used Data  Structure"};
        QStringList r;
        int program = 0;
        while (r.size() < 50000) {
            // The width of 4 with a zero fill pads the counter, so program 7 gives PROG0007.cbl.
            const QString name = QStringLiteral("PROG%1.cbl").arg(program++, 4, 10, QLatin1Char('0'));
            for (const char *type : types) {
                r << QStringLiteral("/ Post Documentation of Program: SYS\\%1   Date: 2026-12-13").arg(name)
                  << QStringLiteral("  Programs %1").arg(name) << QStringLiteral("| %1  %2").arg(QLatin1String(type), name)
                  << QStringLiteral("| A comment |") << u'+' + QString(76, u'-') << QStringLiteral("|  Line  Kind  Name")
                  << u'+' + QString(76, u'-');
                for (int i = 0; i < 40; ++i)
                    r << QString(70, u'-') << QStringLiteral(" %1    PARAGRAPH P%2").arg(i * 10, 5).arg(i);
            }
        }
        return r;
    }();
    return lines;
}

// Builds the module specifications once, in the same way. Each module takes seven heading lines,
// then ten sections of three frame and title lines plus 40 item lines, 437 lines in all. So 115
// modules give 50,255 lines.
const QStringList &moduleSpecs()
{
    static const QStringList lines = [] {
        const QString frame = SpecsObj::FrameLine();
        // The negative field width left-aligns the text, and left(118) cuts it. Every boxed line
        // is therefore 118 columns between two bars, 120 characters in all.
        const auto boxed = [](const QString &t) { return QStringLiteral("|%1|").arg(t.left(118), -118); };
        QStringList r;
        int module = 0;
        while (r.size() < 50000) {
            r << QStringLiteral("/ spec") << frame << boxed(QStringLiteral("          O S T R I N   M O D U L E   S P E C I F I C A T I O N"));
            for (int i = 0; i < 3; ++i)
                r << boxed(QString());
            r << boxed(QStringLiteral("   LINES: 1")) << boxed(QStringLiteral("   SOURCE NAME: C%1.java").arg(module++));
            for (int s = 1; s <= 10; ++s) {
                r << frame << boxed(QStringLiteral("        ") + SpecsObj::SectionTitle(s)) << frame;
                for (int i = 0; i < 20; ++i)
                    r << QStringLiteral("|      :+") + QString(60, u'-') << QStringLiteral("| %1: item %2").arg(i, 5, 10, QLatin1Char('0')).arg(i);
            }
        }
        return r;
    }();
    return lines;
}

void BM_SplitLines(benchmark::State &state)
{
    // The join happens before the timed loop, so only the split is measured.
    const QString text = procedural().join(u'\n');
    for (auto _ : state)
        benchmark::DoNotOptimize(text.split(u'\n'));
}

void BM_ProceduralTree(benchmark::State &state)
{
    // A fresh listing and model in each iteration make every iteration pay for both the parsing
    // and the tree building. DoNotOptimize on the node count keeps that work from being dropped.
    for (auto _ : state) {
        TSpecsListing listing;
        listing.Parse(procedural());
        TSpecsTreeModel model;
        model.BuildProcedural(listing);
        benchmark::DoNotOptimize(model.NodeCount());
    }
    state.counters["lines"] = double(procedural().size());
}

void BM_ModuleSpecTree(benchmark::State &state)
{
    for (auto _ : state) {
        TSpecsObjListing listing;
        listing.Parse(moduleSpecs());
        TSpecsTreeModel model;
        model.BuildObj(listing);
        benchmark::DoNotOptimize(model.NodeCount());
    }
    state.counters["lines"] = double(moduleSpecs().size());
}

} // namespace

BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProceduralTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleSpecTree)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
