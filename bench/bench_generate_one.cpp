// What a repository's size costs a short command: generating one
// interface's WSDL document and script, as "quenbar-cli generate OUT NAME"
// does it (open the repository, list its interfaces, generate, close), in
// repositories of about 10,000 and 1,000,000 parameter rows. Every
// interface has 5,000 rows (50 operations of two messages of 50 rows) and
// the duplicate groups one row per ten parameters. The command reads one
// interface's rows either way, so the summary's ratio (large / small, by the
// clock) stays near 1 unless something grows with the whole repository.
// QUENBAR_BENCH_DIR puts the repositories elsewhere than the temporary
// folder.

#include "InterfaceFiles.h"
#include "QuenbarDB.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>

namespace {

// Each operation has an input and an output message of 50 rows, so 50 × 2 × 50 = 5,000 parameter
// rows per interface.
constexpr int kOperations = 50;
constexpr int kRowsPerMessage = 50;
constexpr int kRowsPerInterface = kOperations * 2 * kRowsPerMessage;

// Throws with the driver's error text, so a failed insert stops the setup instead of leaving a
// shorter repository than the counters report.
void run(QSqlQuery &q)
{
    if (!q.exec())
        throw std::runtime_error(q.lastError().text().toStdString());
}

void prepare(QSqlQuery &q, const QString &sql)
{
    if (!q.prepare(sql))
        throw std::runtime_error(q.lastError().text().toStdString());
}

// A closed repository of that many interfaces, written through the module's
// connection with the fold columns filled as the module fills them.
struct TRepository
{
    // The folder comes from QUENBAR_BENCH_DIR when set, otherwise from the system's temporary
    // folder; QTemporaryDir fills in the XXXXXX and removes the folder when the repository object
    // is destroyed.
    QTemporaryDir dir{qEnvironmentVariableIsSet("QUENBAR_BENCH_DIR")
                          ? QDir(qEnvironmentVariable("QUENBAR_BENCH_DIR")).filePath(QStringLiteral("bench-XXXXXX"))
                          : QDir::temp().filePath(QStringLiteral("bench-XXXXXX"))};
    // Counts the rows actually inserted, e.g. 200 interfaces × 5,000 = 1,000,000; reported as the
    // repository_rows counter.
    qint64 parameterRows = 0;
    QString folder;

    explicit TRepository(int interfaces)
    {
        folder = dir.filePath(QStringLiteral("ParadoxDB"));
        TDM dm;
        // Throws if the temporary folder could not be made or the repository does not open.
        if (!dir.isValid() || !dm.OpenRepository(folder, false))
            throw std::runtime_error("cannot open the repository");
        QSqlDatabase db = dm.database();
        // All inserts run in one transaction; the commit result is checked at the end.
        db.transaction();
        // One prepared statement per table, reused for every row; values are bound positionally,
        // in the order of each insert's column list.
        QSqlQuery qi(db), qo(db), qm(db), qp(db), qd(db);
        prepare(qi, QStringLiteral("insert into Interfaces (Kulcs, CSVName, DefinitionsName, Name, NameFold) "
                                   "values (?, ?, ?, ?, ?)"));
        prepare(qo, QStringLiteral("insert into Operations (Kulcs, InterfacesKulcs, OperationsKulcs, UpPointer, Name, "
                                   "NameFold) values (?, ?, ?, ?, ?, ?)"));
        prepare(qm, QStringLiteral("insert into InputsOutputs (Kulcs, InterfacesKulcs, OperationsKulcs, "
                                   "InputsOutputsKulcs, UpPointer, Name, TypeX, NameFold) values (?, ?, ?, ?, ?, ?, ?, ?)"));
        prepare(qp, QStringLiteral("insert into Parameters (Kulcs, InterfacesKulcs, OperationsKulcs, InputsOutputsKulcs, "
                                   "ParametersKulcs, UpPointer, LevelX, DupliCheck, TypeX, XS_Type, SequenceType, "
                                   "XS_Array, Name, NameFold) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        prepare(qd, QStringLiteral("insert into XDuplis (Kulcs, QualifierName, OwnName, QualifierNameFold, OwnNameFold) "
                                   "values (?, ?, ?, ?, ?)"));
        // Running counters shared by all interfaces, so every operation, message, parameter and
        // duplicate-group key is unique across the whole repository, not just within one
        // interface.
        qint64 op = 0, msg = 0, par = 0, group = 0;
        for (int i = 1; i <= interfaces; ++i) {
            // E.g. i = 7 gives "Service0007"; CSVName, DefinitionsName and Name all get it, and
            // NameFold gets its upper-case form.
            const QString name = QStringLiteral("Service%1").arg(i, 4, 10, QLatin1Char('0'));
            for (const QVariant &v : {QVariant(i), QVariant(name), QVariant(name), QVariant(name), QVariant(name.toUpper())})
                qi.addBindValue(v);
            run(qi);
            for (int o = 0; o < kOperations; ++o) {
                ++op;
                const QString opName = QStringLiteral("Op%1").arg(o, 3, 10, QLatin1Char('0'));
                for (const QVariant &v : {QVariant(op), QVariant(i), QVariant(op), QVariant(i), QVariant(opName),
                                          QVariant(opName.toUpper())})
                    qo.addBindValue(v);
                run(qo);
                // Two messages per operation; e.g. operation 3 gives "Op003input" and
                // "Op003output", with the direction itself as TypeX.
                for (const char *direction : {"input", "output"}) {
                    ++msg;
                    const QString msgName = opName + QString::fromLatin1(direction);
                    for (const QVariant &v : {QVariant(msg), QVariant(i), QVariant(op), QVariant(msg), QVariant(op),
                                              QVariant(msgName), QVariant(QString::fromLatin1(direction)),
                                              QVariant(msgName.toUpper())})
                        qm.addBindValue(v);
                    run(qm);
                    for (int r = 0; r < kRowsPerMessage; ++r) {
                        ++par;
                        // The first row of each message is a level-1 "Request" of type message
                        // name + "_T" with SequenceType "sequence"; the other 49 are level-2
                        // string fields such as "Field-3-153".
                        const bool first = r == 0;
                        const QString rowName = first ? QStringLiteral("Request") : QStringLiteral("Field-%1-%2").arg(r).arg(par);
                        const QString type = first ? msgName + QStringLiteral("_T") : QStringLiteral("string");
                        // A new duplicate group starts at parameters 1, 11, 21, …, so parameters
                        // 1–10 carry group 1 in DupliCheck, 11–20 group 2, and so on; the group
                        // row is qualified by interface and message, e.g.
                        // "Service0001.Op000input".
                        if (par % 10 == 1) {
                            ++group;
                            const QString qualifier = name + QLatin1Char('.') + msgName;
                            for (const QVariant &v : {QVariant(group), QVariant(qualifier), QVariant(rowName),
                                                      QVariant(qualifier.toUpper()), QVariant(rowName.toUpper())})
                                qd.addBindValue(v);
                            run(qd);
                        }
                        // Values in column order: Kulcs and ParametersKulcs are the parameter,
                        // UpPointer and InputsOutputsKulcs the message, then LevelX, DupliCheck
                        // (the group), TypeX, XS_Type, SequenceType (null after the first row),
                        // XS_Array, Name and NameFold.
                        for (const QVariant &v :
                             {QVariant(par), QVariant(i), QVariant(op), QVariant(msg), QVariant(par), QVariant(msg),
                              QVariant(first ? 1 : 2), QVariant(group), QVariant(type), QVariant(first ? 0 : 1),
                              first ? QVariant(QStringLiteral("sequence")) : QVariant(), QVariant(0), QVariant(rowName),
                              QVariant(rowName.toUpper())})
                            qp.addBindValue(v);
                        run(qp);
                    }
                }
            }
        }
        if (!db.commit())
            throw std::runtime_error(db.lastError().text().toStdString());
        parameterRows = par;
        // Closed after building, so each timed command opens it as a fresh process would.
        dm.CloseRepository();
    }
};

// Builds each size once per process, on first use and before the timed loop; made[interfaces]
// inserts an empty pointer the first time, which triggers the build.
TRepository &repository(int interfaces)
{
    static std::map<int, std::unique_ptr<TRepository>> made;
    std::unique_ptr<TRepository> &r = made[interfaces];
    if (!r)
        r = std::make_unique<TRepository>(interfaces);
    return *r;
}

// Best wall-clock seconds per interface count, filled by the benchmark and read by main for the
// summary after all runs.
std::map<int, double> &bestSeconds()
{
    static std::map<int, double> best;
    return best;
}

// One short command: open, list, generate the last interface, close.
void BM_GenerateOne(benchmark::State &state)
{
    const int interfaces = int(state.range(0));
    TRepository &r = repository(interfaces);
    const QString out = r.dir.filePath(QStringLiteral("out"));
    for (auto _ : state) {
        // A timer of its own keeps the fastest single command per size, separately from the
        // library's average.
        QElapsedTimer clock;
        clock.start();
        TDM dm;
        dm.OpenRepository(r.folder, false);
        const std::vector<TInterfaceFile> all = InterfaceFiles::ReadAll(dm);
        // The interface with the highest kulcs is the last one inserted, e.g. Service0200 in the
        // large repository.
        const auto last = std::max_element(all.cbegin(), all.cend(), [](const TInterfaceFile &a, const TInterfaceFile &b) {
            return a.kulcs < b.kulcs;
        });
        const TGeneratedInterface done = InterfaceFiles::Generate(dm, *last, out, nullptr, false);
        dm.CloseRepository();
        // An empty WSDL or script marks the run as failed rather than timing a generation that
        // produced nothing.
        if (done.wsdl.isEmpty() || done.asr.isEmpty())
            state.SkipWithError("nothing generated");
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        double &best = bestSeconds()[interfaces];
        // Zero means no time is stored yet; e.g. rounds of 0.052 s then 0.048 s leave 0.048 s.
        best = best == 0 ? seconds : std::min(best, seconds);
    }
    state.counters["repository_rows"] = double(r.parameterRows);
    state.counters["interface_rows"] = kRowsPerInterface;
}

// 2 and 200 interfaces: 10,000 and 1,000,000 parameter rows. Repeated
// commands, as a script runs them: the file is in the page cache either way.
BENCHMARK(BM_GenerateOne)->Arg(2)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The Qt application object exists for the whole run, before any repository is opened.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // 2 × 5,000 = 10,000 and 200 × 5,000 = 1,000,000 rows.
    std::printf("Generating repositories of %d and %d parameter rows ...\n", 2 * kRowsPerInterface,
                200 * kRowsPerInterface);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto &best = bestSeconds();
    const auto small = best.find(2);
    const auto large = best.find(200);
    // The summary prints only when both sizes ran, since a filter can leave one out; e.g. 0.060 s
    // / 0.050 s gives 1.20 times, within the 1.5 target.
    if (small != best.end() && large != best.end())
        std::printf("one interface of %d rows: %.4f s in 10,000 rows, %.4f s in 1,000,000 rows (by the clock): "
                    "%.2f times; target at most 1.5\n",
                    kRowsPerInterface, small->second, large->second, large->second / small->second);
    return 0;
}
