// Speed of the Java analyser on a generated source set of a million lines
// (2,000 classes of 500 lines: fields, methods with conditions, loops,
// calls, JDBC and comments), against the grammar's parse alone and a plain
// read of the same files, and the whole program with every result written.

#include "JavaRun.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <tree_sitter/api.h>

// Entry point of the tree-sitter Java grammar, declared with C linkage for the parser.
extern "C" const TSLanguage *tree_sitter_java(void);

namespace {

// 2,000 files × 500 lines = 1,000,000 lines.
constexpr int kClasses = 2000;
constexpr int kLines = 500;

// Builds exactly 500 lines for size 500: 14 header and field lines, 28 methods of 17 lines (490),
// 9 trailing lines (499), then the closing brace; padding comments fill any gap before the brace.
QStringList javaClass(int c, int size)
{
    QStringList l;
    // Classes are spread over 20 packages; class names are zero-padded, e.g. C00007.
    l << QStringLiteral("package bench.p%1;").arg(c % 20);
    l << QString();
    l << QStringLiteral("import java.sql.Connection;");
    l << QStringLiteral("import java.sql.PreparedStatement;");
    l << QStringLiteral("import java.util.List;");
    l << QString();
    l << QStringLiteral("/** Generated class %1. */").arg(c);
    l << QStringLiteral("public class C%1 extends Base implements Runnable {").arg(c, 5, 10, QLatin1Char('0'));
    for (int f = 0; f < 6; ++f)
        l << QStringLiteral("    private int field%1 = %1;").arg(f);
    int m = 0;
    while (l.size() < size - 12) {
        l << QString();
        l << QStringLiteral("    // Method %1 of the class.").arg(m);
        l << QStringLiteral("    public int method%1(List<String> names, int limit, Connection c) throws Exception {").arg(m);
        l << QStringLiteral("        int count = 0;");
        l << QStringLiteral("        for (String name : names) {");
        // m % 6 makes each condition read one of the six fields declared above.
        l << QStringLiteral("            if (name.length() > limit && count < field%1) {").arg(m % 6);
        l << QStringLiteral("                count += helper(name, count);");
        l << QStringLiteral("            } else if (name.isEmpty()) {");
        l << QStringLiteral("                continue;");
        l << QStringLiteral("            }");
        l << QStringLiteral("        }");
        l << QStringLiteral("        try (PreparedStatement ps = c.prepareStatement(\"UPDATE T SET N = ? WHERE K = %1\")) {").arg(m);
        l << QStringLiteral("            ps.setInt(1, count);");
        l << QStringLiteral("            ps.executeUpdate();");
        l << QStringLiteral("        }");
        // An arrow-form switch expression, so the grammar's newer constructs are parsed too.
        l << QStringLiteral("        return switch (count) { case 0 -> -1; case 1 -> 1; default -> count * 2; };");
        l << QStringLiteral("    }");
        ++m;
    }
    l << QString();
    l << QStringLiteral("    private int helper(String s, int n) {");
    l << QStringLiteral("        return n > 0 ? s.hashCode() % n : 0;");
    l << QStringLiteral("    }");
    l << QString();
    l << QStringLiteral("    @Override");
    l << QStringLiteral("    public void run() {");
    l << QStringLiteral("        field0++;");
    l << QStringLiteral("    }");
    while (l.size() < size - 1)
        l << QStringLiteral("    /* padding */");
    l << QStringLiteral("}");
    return l;
}

struct SourceSet
{
    QTemporaryDir dir;
    QStringList files;
    qint64 lines = 0;

    // Written once; lines adds up the generated lines, giving the total behind the lines/s rate.
    SourceSet()
    {
        for (int c = 0; c < kClasses; ++c) {
            const QStringList l = javaClass(c, kLines);
            const QString path = dir.path() + QStringLiteral("/C%1.java").arg(c, 5, 10, QLatin1Char('0'));
            TextFile::writeLines(path, l);
            files << path;
            lines += l.size();
        }
    }
};

// Built on the first call, before any timed loop, and shared by all four benchmarks.
SourceSet &sources()
{
    static SourceSet set;
    return set;
}

// Parse and model of every source, with the figures.
void BM_Analyse(benchmark::State &state)
{
    SourceSet &set = sources();
    Java::Settings settings;
    qint64 statements = 0;
    for (auto _ : state) {
        // Reset each round, so the counter reports one round's total.
        statements = 0;
        // One JobTypes goes to every file's finishAnalysis in a round and is recreated each round,
        // so no round starts with the previous one's types.
        Java::JobTypes types;
        for (const QString &path : set.files) {
            Java::Analysis a = Java::analyseSource(TextFile::readBytes(path), settings);
            Java::finishAnalysis(a, types, settings);
            statements += a.metrics.statements;
        }
        benchmark::DoNotOptimize(statements);
    }
    // kIsIterationInvariantRate multiplies the lines by the iteration count and divides by the
    // time, giving lines per second.
    state.counters["lines/s"] = benchmark::Counter(double(set.lines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["statements"] = double(statements);
}
BENCHMARK(BM_Analyse)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The grammar's parse alone, the floor under the analysis.
void BM_ParseOnly(benchmark::State &state)
{
    SourceSet &set = sources();
    // One parser serves every file and is deleted after the loop.
    TSParser *parser = ts_parser_new();
    ts_parser_set_language(parser, tree_sitter_java());
    for (auto _ : state) {
        uint32_t nodes = 0;
        for (const QString &path : set.files) {
            const QByteArray bytes = TextFile::readBytes(path);
            TSTree *tree = ts_parser_parse_string(parser, nullptr, bytes.constData(), uint32_t(bytes.size()));
            // Summing the root's child count uses the tree so the parse is not optimised away;
            // each tree is freed right after.
            nodes += ts_node_child_count(ts_tree_root_node(tree));
            ts_tree_delete(tree);
        }
        benchmark::DoNotOptimize(nodes);
    }
    ts_parser_delete(parser);
    state.counters["lines/s"] = benchmark::Counter(double(set.lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PlainRead(benchmark::State &state)
{
    SourceSet &set = sources();
    for (auto _ : state) {
        qsizetype chars = 0;
        for (const QString &path : set.files)
            chars += TextFile::readText(path).size();
        benchmark::DoNotOptimize(chars);
    }
    state.counters["lines/s"] = benchmark::Counter(double(set.lines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The whole program as the shell runs it: "last.xml", staged sources, every
// result file written.
void BM_Run(benchmark::State &state)
{
    SourceSet &set = sources();
    QTemporaryDir out;
    QStringList entries;
    for (int n = 0; n < set.files.size(); ++n) {
        const QString num = QStringLiteral("%1").arg(n + 1, 4, 10, QLatin1Char('0'));
        // E.g. n = 0 gives "COMP0001\MOD0001\SRC0001.JAVA" and n = 150 gives MOD0002 and SRC0151,
        // 100 sources per module; the copy goes under workinp with slashes.
        const QString staged = QStringLiteral("COMP0001\\MOD%1\\SRC%2.JAVA").arg(1 + n / 100, 4, 10, QLatin1Char('0')).arg(num);
        const QString target = out.path() + QStringLiteral("/workinp/") + QString(staged).replace(u'\\', u'/');
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(set.files[n], target);
        entries << QStringLiteral("<Orig_File_%1>SYS\\M\\%2</Orig_File_%1>").arg(num, QFileInfo(set.files[n]).fileName())
                << QStringLiteral("<File_%1>%2</File_%1>").arg(num, staged);
    }
    // The parameter file names workinp as the input folder and lists each staged file with its
    // original name.
    TextFile::writeLines(out.path() + QStringLiteral("/last.xml"),
                         QStringList{"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<QUENBAR_MIRETH>", " <Names",
                                     "  ProductName = \"Bench\"", "  SystemName  = \"BENCH\"", " />", " <Directories>",
                                     "  <Input_Dir>workinp</Input_Dir>", " </Directories>", " <Files>"}
                             + entries + QStringList{" </Files>", "</QUENBAR_MIRETH>"});
    for (auto _ : state) {
        const int rc = Java::runAnalyser({out.path() + QStringLiteral("/last.xml")});
        if (rc != Java::ExitOk)
            state.SkipWithError("the run failed");
    }
    state.counters["lines/s"] = benchmark::Counter(double(set.lines), benchmark::Counter::kIsIterationInvariantRate);
}
// One iteration by wall time, since the run writes every result file.
BENCHMARK(BM_Run)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
