/*
 * Tests the repository data module, which keeps interfaces, operations, messages and parameters in
 * one SQLite file, the Interfaces.db in a folder. The helpers in the anonymous namespace add rows
 * through the module's own tables, and each new row takes the keys of the rows current above it,
 * so they must be called in the order interface, operation, message, parameter. Raw SQL on the
 * module's work connection, the sqlite3 shell or a second Qt connection checks what really reached
 * the file, apart from the module's filters and current rows. The same executable is also started
 * as a child with "--hold-repository", to be killed in the middle of a transaction.
 */
#include "CodePage1250.h"
#include "Errors.h"
#include "QuenbarDB.h"
#include "TestFiles.h"
#include "WsdlImport.h"
#include "WsdlTestDocuments.h"
#include "core/TestReporter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstdio>
#include <stdexcept>

namespace {

// The message of the EDatabaseError the call raises; empty when none.
template <typename F>
QString databaseError(F &&call)
{
    // Only EDatabaseError is caught. Any other exception, such as the EAbort a reporter-backed
    // open throws, goes on to the test function and fails it there.
    try {
        call();
    } catch (const EDatabaseError &e) {
        return e.message();
    }
    // An empty result means the call finished without a database error, so the tests compare with
    // QString() to mean success.
    return QString();
}

// Counts with plain SQL on the module's work connection, so the masters' current rows do not
// filter the result. It returns -1 when the query fails or gives no row, a value no expected count
// matches.
int rowCount(const TDM &dm, const QString &table)
{
    QSqlQuery q = dm.QWork();
    // The table name is joined into the text because SQL cannot bind an identifier. Callers pass
    // only fixed table names.
    if (!q.exec(QStringLiteral("select count(*) from ") + table) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Returns the first column of the first row. On failure it returns the text "<failed: …>" with the
// SQL error, so a failed QCOMPARE shows the cause instead of an empty value.
QVariant valueOf(const TDM &dm, const QString &sql)
{
    QSqlQuery q = dm.QWork();
    if (!q.exec(sql) || !q.next())
        return QStringLiteral("<failed: %1>").arg(q.lastError().text());
    return q.value(0);
}

// The new row stays current, so the operations, messages and parameters added after it hang under
// this interface. Kulcs() then reads the key the insert gave it.
qint64 addInterface(TDM &dm, const QString &name, const QString &csv)
{
    dm.TableInterfaces().Insert({{QStringLiteral("Name"), name}, {QStringLiteral("CSVName"), csv}});
    return dm.TableInterfaces().Kulcs();
}

// Adds under the interface that is current at the time and leaves the new operation current for
// the messages that follow.
qint64 addOperation(TDM &dm, const QString &name)
{
    dm.TableOperations().Insert({{QStringLiteral("Name"), name}});
    return dm.TableOperations().Kulcs();
}

// The direction goes into TypeX, for example "input" or "output". The new message becomes the row
// that addParameter's UpPointer refers to.
qint64 addMessage(TDM &dm, const QString &direction, const QString &name)
{
    dm.TableInputsOutputs().Insert({{QStringLiteral("TypeX"), direction}, {QStringLiteral("Name"), name}});
    return dm.TableInputsOutputs().Kulcs();
}

// A parameter row as the import writes it: its group comes from the pending row.
qint64 addParameter(TDM &dm, const QString &name, const QString &type, bool simpleType, int level,
                    QString &qualifier)
{
    // Sets each field by itself instead of passing a map, because the DupliCheck group depends on
    // the qualifier. DuplicateKey takes the qualifier by reference and may change it for the rows
    // that follow.
    TRepositoryTable &p = dm.TableParameters();
    p.Insert();
    p.SetFieldValue(QStringLiteral("Name"), name);
    p.SetFieldValue(QStringLiteral("TypeX"), type);
    p.SetFieldValue(QStringLiteral("XS_Type"), simpleType);
    p.SetFieldValue(QStringLiteral("LevelX"), level);
    // UpPointer is the key of whatever InputsOutputs row is current, so a message must have been
    // added, or located, before any parameter.
    p.SetFieldValue(QStringLiteral("UpPointer"), dm.TableInputsOutputs().Kulcs());
    // duplicateGroupsAndPropagation shows the rule. Two simple CUSTNO rows leave the qualifier at
    // "GetCustomerIn" and share a group. The complex CUST of type "Customer" turns it into
    // "Customer", so the next CUSTNO lands in a group of its own.
    p.SetFieldValue(QStringLiteral("DupliCheck"), dm.DuplicateKey(qualifier));
    // Post stores the pending row, so the Kulcs read next is the stored key of this parameter.
    p.Post();
    return p.Kulcs();
}

// An empty repository in the folder with one interface, operation and
// message, each current: where parameter rows can go.
void openWithOneMessage(TDM &dm, const QString &folder)
{
    // false opens without a reset. openWithResetEmptiesRepository shows that true empties the
    // repository.
    dm.OpenRepository(folder, false);
    addInterface(dm, QStringLiteral("I"), QStringLiteral("i"));
    addOperation(dm, QStringLiteral("O"));
    addMessage(dm, QStringLiteral("input"), QStringLiteral("M"));
}

QString sqliteShell()
{
    // The fixed path comes first and a search of PATH second. When neither finds it the result is
    // empty, and the shell tests skip or leave out their shell checks.
    const QString path = QStringLiteral("/usr/bin/sqlite3");
    return QFileInfo::exists(path) ? path : QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
}

// Runs the sqlite3 shell; the exit code, standard output and error.
struct TShellResult
{
    // -1 stays when the shell runs out of time or crashes, so a failure to finish never looks like
    // exit code 0.
    int exitCode = -1;
    QString out;
    QString err;
};

TShellResult runShell(const QString &file, const QString &sql)
{
    QProcess p;
    // The file and the SQL are two separate arguments, so the shell runs that SQL against the file
    // and exits, with no shell quoting in between.
    p.start(sqliteShell(), {file, sql});
    TShellResult r;
    // After 60 seconds without an end the result keeps exit code -1 and empty output.
    if (!p.waitForFinished(60000))
        return r;
    // The exit code counts only on a normal exit. A crash is reported as -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Trimmed, so a single count compares equal to "3". The results of several statements stay
    // apart by newlines, as in "3\nok\n…".
    r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromUtf8(p.readAllStandardError()).trimmed();
    return r;
}

// Child mode: opens the repository, commits one interface, then leaves a
// large transaction open and waits to be killed.
int holdRepository(const QString &folder)
{
    // Runs in the child process. Every step here must end before "ready" is printed, because the
    // parent inspects the files right after it reads that word.
    TDM dm;
    dm.OpenRepository(folder, false);
    // Committed before the transaction opens, so this is the one interface the parent expects to
    // find after the kill.
    addInterface(dm, QStringLiteral("Committed"), QStringLiteral("committed"));
    // A tiny page cache makes SQLite spill uncommitted pages into the file.
    dm.QWork().exec(QStringLiteral("PRAGMA cache_size = 2"));
    // Never committed. The process is killed while this transaction is open, so its destructor
    // never runs, and the rollback is left to SQLite and the next open.
    TRepositoryTransaction tx(dm);
    addInterface(dm, QStringLiteral("Uncommitted"), QStringLiteral("uncommitted"));
    addOperation(dm, QStringLiteral("Op"));
    addMessage(dm, QStringLiteral("input"), QStringLiteral("In"));
    // 400 rows, each with a 200-character comment, give about 80,000 characters of uncommitted
    // text. That is far more than a two-page cache holds, so pages spill and the -journal file the
    // parent checks appears.
    for (int i = 0; i < 400; ++i)
        dm.TableParameters().Insert({{QStringLiteral("Name"), QStringLiteral("P%1").arg(i)},
                                     {QStringLiteral("Kommentar"), QString(200, QLatin1Char('k'))}});
    // The parent reads standard output until it sees this word, so it is printed only after all
    // the uncommitted writes.
    std::fputs("ready\n", stdout);
    // Standard output is a pipe here and so buffered. Without the flush the parent would see
    // nothing before its 120-second wait ran out.
    std::fflush(stdout);
    // Blocks on standard input, which the parent never writes to, so the transaction stays open
    // until the kill.
    std::getchar(); // killed while waiting here
    return 0;
}

// The header's change counter and "user_version": equal when the program
// left the file stamped as checked.
QPair<quint32, quint32> headerCounters(const QString &file)
{
    // The first 100 bytes of a SQLite file are its database header.
    const QByteArray header = fileBytes(file).left(100);
    // A missing or short file gives {0, 1}. The values are unequal, so such a file never counts as
    // stamped.
    if (header.size() < 100)
        return {0, 1};
    // The big-endian 32-bit values at offsets 24 and 60 of the SQLite header are the file change
    // counter and the user version.
    return {qFromBigEndian<quint32>(header.constData() + 24), qFromBigEndian<quint32>(header.constData() + 60)};
}

bool stampedAsChecked(const QString &file)
{
    // For example, a counter of 7 with a user_version of 7 counts as stamped. One commit by
    // another program raises the counter to 8 and the stamp no longer holds.
    const QPair<quint32, quint32> c = headerCounters(file);
    return c.first == c.second;
}

// Statements run by another program on a connection of its own; the first
// failure's text, empty when all ran.
QString otherProgram(const QString &file, const QStringList &statements)
{
    // A connection name of its own keeps this connection apart from the module's, and it is
    // removed again at the end.
    const QString name = QStringLiteral("otherProgram");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        if (!db.open())
            error = db.lastError().text();
        for (const QString &sql : statements) {
            QSqlQuery q(db);
            // After the first failure the remaining statements are not run. The error keeps the
            // failing statement and its text.
            if (error.isEmpty() && !q.exec(sql))
                error = sql + QStringLiteral(": ") + q.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace

// Each test opens its own repository in a fresh QTemporaryDir, so no rows, locks or stamps carry
// over from one test to the next. The _data slots feed their namesakes row by row.
class TestQuenbarDB : public QObject
{
    Q_OBJECT

private slots:
    void keyAssignment();
    void chainAndAncestorKeys();
    void duplicateGroupsAndPropagation();
    void accentedNamesFold_data();
    void accentedNamesFold();
    void fieldSizes_data();
    void fieldSizes();
    void truncationKeepsSurrogatePairs();
    void deleteInterfaceByCSVName();
    void resetAsksForForeignFiles_data();
    void resetAsksForForeignFiles();
    void openWithResetEmptiesRepository();
    void unreadableFileIsLeftAlone_data();
    void unreadableFileIsLeftAlone();
    void rollbackLeavesFileAsBefore();
    void secondInstanceIsRefused();
    void repositoryFolderLinkedOutIsRefused();
    void killedProcessLeavesConsistentFile();
    void sqliteShellReadsAndWrites();
    void otherProgramsRowsAreFoldedAgain_data();
    void otherProgramsRowsAreFoldedAgain();
    void ownWritesKeepFoldsCurrent();
    void runOfImportsEndsOnRollbackJournal_data();
    void runOfImportsEndsOnRollbackJournal();
    void levelGraf_data();
    void levelGraf();
};

void TestQuenbarDB::keyAssignment()
{
    // The QTemporaryDir is declared before the module, so the module is destroyed first and its
    // connection and lock are gone before the folder is deleted.
    QTemporaryDir tmp;
    TDM dm;
    QVERIFY(dm.OpenRepository(tmp.path(), false));
    // Opening an empty folder creates the file itself.
    QVERIFY(QFileInfo::exists(tmp.filePath(QStringLiteral("Interfaces.db"))));
    QCOMPARE(rowCount(dm, QStringLiteral("Interfaces")), 0);

    // "B" comes first and gets key 1 even though "A" sorts before it: keys follow the order of
    // insertion, not the order of names.
    QCOMPARE(addInterface(dm, QStringLiteral("B"), QStringLiteral("b")), 1);
    QCOMPARE(addInterface(dm, QStringLiteral("A"), QStringLiteral("a")), 2);
    QCOMPARE(addInterface(dm, QStringLiteral("C"), QStringLiteral("c")), 3);

    // The highest key is free again once its row is gone.
    TRepositoryTable &t = dm.TableInterfaces();
    QVERIFY(t.Locate(3));
    t.Delete();
    // With key 3 deleted the highest key is 2, so the next one is 2 + 1 = 3 again. A key is the
    // highest in use plus one, not a running counter.
    QCOMPARE(addInterface(dm, QStringLiteral("D"), QStringLiteral("d")), 3);
    // A gap below the highest key is not filled.
    QVERIFY(t.Locate(1));
    t.Delete();
    // Keys 2 and 3 remain after key 1 is deleted, so the next key is 4 and the gap at 1 stays
    // empty.
    QCOMPARE(addInterface(dm, QStringLiteral("E"), QStringLiteral("e")), 4);

    // Every table numbers its own rows from 1.
    dm.TableDuplis().Insert({{QStringLiteral("OwnName"), QStringLiteral("X")}});
    // XDuplis has no row yet, so its first key is 1 even though Interfaces already uses keys up to
    // 4.
    QCOMPARE(dm.TableDuplis().Kulcs(), 1);
    QCOMPARE(addOperation(dm, QStringLiteral("Op")), 1);
}

void TestQuenbarDB::chainAndAncestorKeys()
{
    QTemporaryDir tmp;
    TDM dm;
    dm.OpenRepository(tmp.path(), false);
    const qint64 beta = addInterface(dm, QStringLiteral("Beta"), QStringLiteral("beta"));
    const qint64 alpha = addInterface(dm, QStringLiteral("alpha"), QStringLiteral("alpha"));
    const qint64 op1 = addOperation(dm, QStringLiteral("Op1"));
    const qint64 op2 = addOperation(dm, QStringLiteral("Op2"));
    const qint64 in = addMessage(dm, QStringLiteral("input"), QStringLiteral("In"));
    const qint64 out = addMessage(dm, QStringLiteral("output"), QStringLiteral("Out"));
    // The qualifier is the output message's name, so both parameters are grouped under "Out".
    QString qualifier = QStringLiteral("Out");
    const qint64 p1 = addParameter(dm, QStringLiteral("AMOUNT"), QStringLiteral("int"), true, 1, qualifier);
    addParameter(dm, QStringLiteral("ITEM"), QStringLiteral("string"), true, 2, qualifier);

    TRepositoryTable &ifs = dm.TableInterfaces();
    TRepositoryTable &ops = dm.TableOperations();
    TRepositoryTable &ios = dm.TableInputsOutputs();
    TRepositoryTable &ps = dm.TableParameters();

    // The new rows carry the keys of the rows current above them.
    QVERIFY(ps.Locate(p1));
    // alpha, op2 and out were the last rows added, and so the current ones, when p1 was inserted.
    // Their keys are copied into the parameter.
    QCOMPARE(ps.AsInteger(QStringLiteral("InterfacesKulcs")), alpha);
    QCOMPARE(ps.AsInteger(QStringLiteral("OperationsKulcs")), op2);
    QCOMPARE(ps.AsInteger(QStringLiteral("InputsOutputsKulcs")), out);
    QCOMPARE(ps.AsInteger(QStringLiteral("ParametersKulcs")), p1);
    QCOMPARE(ps.AsInteger(QStringLiteral("UpPointer")), out);
    // XS_Array was never set but reads back as false, not as null.
    QCOMPARE(ps.FieldValue(QStringLiteral("XS_Array")), QVariant(false));
    // Level 1 gives five spaces, then "01", two spaces and the name. levelGraf checks the rule for
    // other levels.
    QCOMPARE(ps.AsString(QStringLiteral("LevelGraf")), QStringLiteral("     01  AMOUNT"));
    QVERIFY(ios.Locate(out));
    QCOMPARE(ios.AsInteger(QStringLiteral("InterfacesKulcs")), alpha);
    QCOMPARE(ios.AsInteger(QStringLiteral("OperationsKulcs")), op2);
    QCOMPARE(ios.AsInteger(QStringLiteral("InputsOutputsKulcs")), out);
    QCOMPARE(ops.AsInteger(QStringLiteral("OperationsKulcs")), op2);
    // An operation's UpPointer is the key of its interface, as a parameter's is the key of its
    // message.
    QCOMPARE(ops.AsInteger(QStringLiteral("UpPointer")), alpha);

    // Name order ignores case; moving a master refilters everything below it.
    ifs.Last();
    QCOMPARE(ifs.Kulcs(), beta);
    QVERIFY(ops.IsEmpty());
    ifs.First();
    QCOMPARE(ifs.AsString(QStringLiteral("Name")), QStringLiteral("alpha"));
    // Moving to alpha refilters the operations to its two and makes op1 current. op1 has no
    // messages, because both were added under op2.
    QCOMPARE(ops.RecordCount(), 2);
    QCOMPARE(ops.Kulcs(), op1);
    QCOMPARE(ios.RecordCount(), 0);
    // On op2 both messages show, and "In" comes first in name order.
    ops.Next();
    QCOMPARE(ios.RecordCount(), 2);
    QCOMPARE(ios.Kulcs(), in);
    // Moving to "Out" brings up the two parameters, AMOUNT and ITEM, that were added under it.
    ios.Next();
    QCOMPARE(ps.RecordCount(), 2);
    // Moving the interface to Beta empties all three levels below it, and the empty parameter
    // table reports Eof.
    ifs.Next();
    QCOMPARE(ifs.Kulcs(), beta);
    QVERIFY(!ifs.Eof());
    QVERIFY(ops.IsEmpty() && ios.IsEmpty() && ps.IsEmpty() && ps.Eof());
    // Next on the last row sets Eof and leaves Beta current instead of moving past it.
    ifs.Next();
    QVERIFY(ifs.Eof());
    QCOMPARE(ifs.Kulcs(), beta);

    // Locating by several keys, as the search window synchronises the grids.
    // Beta is current: op2 is not among its operations.
    QVERIFY(!ops.Locate({QStringLiteral("InterfacesKulcs"), QStringLiteral("Kulcs")}, {QVariant(alpha), QVariant(op2)}));
    QVERIFY(ifs.Locate(alpha));
    QVERIFY(ops.Locate({QStringLiteral("InterfacesKulcs"), QStringLiteral("Kulcs")}, {QVariant(alpha), QVariant(op2)}));
    QVERIFY(ios.Locate({QStringLiteral("InterfacesKulcs"), QStringLiteral("OperationsKulcs"), QStringLiteral("Kulcs")},
                       {QVariant(alpha), QVariant(op2), QVariant(out)}));
    // Each Locate down the chain refilters the level below, so the parameters are those of "out"
    // again.
    QCOMPARE(ps.RecordCount(), 2);

    // Nearest name for the incremental search.
    QVERIFY(!ifs.FindNearestName(QStringLiteral("b")));
    QCOMPARE(ifs.Kulcs(), beta);
    QVERIFY(ifs.FindNearestName(QStringLiteral("ALPHA")));
    QCOMPARE(ifs.Kulcs(), alpha);
    QVERIFY(!ifs.FindNearestName(QStringLiteral("zzz")));
    QCOMPARE(ifs.Kulcs(), beta);
    QVERIFY(ifs.LocateByName(QStringLiteral("BETA")));

    // Grid rows come in the navigation order, with the level picture.
    QSqlQuery grid = ifs.SelectQuery();
    QStringList names;
    while (grid.next())
        names << grid.value(QStringLiteral("Name")).toString();
    QCOMPARE(names, (QStringList{QStringLiteral("alpha"), QStringLiteral("Beta")}));
    QCOMPARE(ifs.RecNo(), 1);
    QVERIFY(ifs.Locate(alpha) && ops.Locate(op2) && ios.Locate(out));
    QSqlQuery paramGrid = ps.SelectQuery();
    // The loop walks the filtered parameters and the grid query side by side, comparing key and
    // LevelGraf row by row, and the grid must then have no row left.
    for (ps.First(); !ps.Eof(); ps.Next()) {
        QVERIFY(paramGrid.next());
        QCOMPARE(paramGrid.value(QStringLiteral("Kulcs")).toLongLong(), ps.Kulcs());
        QCOMPARE(paramGrid.value(QStringLiteral("LevelGraf")).toString(), ps.AsString(QStringLiteral("LevelGraf")));
    }
    QVERIFY(!paramGrid.next());

    // A pending row is stored when the next one is started.
    ps.Insert();
    ps.SetFieldValue(QStringLiteral("Name"), QStringLiteral("NOTYPE"));
    ps.Insert();
    QCOMPARE(rowCount(dm, QStringLiteral("Parameters")), 3);
    // Cancel drops only the second, still empty pending row, so three rows stay in the file and in
    // the filtered table.
    ps.Cancel();
    QCOMPARE(rowCount(dm, QStringLiteral("Parameters")), 3);
    QCOMPARE(ps.RecordCount(), 3);
}

void TestQuenbarDB::duplicateGroupsAndPropagation()
{
    QTemporaryDir tmp;
    TDM dm;
    dm.OpenRepository(tmp.path(), false);
    addInterface(dm, QStringLiteral("Shop"), QStringLiteral("shop"));
    addOperation(dm, QStringLiteral("GetCustomer"));
    addMessage(dm, QStringLiteral("input"), QStringLiteral("GetCustomerIn"));

    QString qualifier = QStringLiteral("GetCustomerIn");
    const qint64 first = addParameter(dm, QStringLiteral("CUSTNO"), QStringLiteral("string"), true, 1, qualifier);
    const qint64 second = addParameter(dm, QStringLiteral("CUSTNO"), QStringLiteral("string"), true, 1, qualifier);
    QCOMPARE(qualifier, QStringLiteral("GetCustomerIn"));
    const qint64 complex = addParameter(dm, QStringLiteral("CUST"), QStringLiteral("Customer"), false, 1, qualifier);
    QCOMPARE(qualifier, QStringLiteral("Customer")); // a complex type qualifies its members
    const qint64 member = addParameter(dm, QStringLiteral("CUSTNO"), QStringLiteral("string"), true, 2, qualifier);

    TRepositoryTable &ps = dm.TableParameters();
    // These lambdas read the stored values with plain SQL, so they are not affected by which
    // parameter row is current.
    auto group = [&](qint64 key) {
        return valueOf(dm, QStringLiteral("select DupliCheck from Parameters where Kulcs = %1").arg(key)).toLongLong();
    };
    auto name = [&](qint64 key) {
        return valueOf(dm, QStringLiteral("select Name from Parameters where Kulcs = %1").arg(key)).toString();
    };
    auto comment = [&](qint64 key) {
        return valueOf(dm, QStringLiteral("select ifnull(Kommentar, '') from Parameters where Kulcs = %1").arg(key))
            .toString();
    };
    QCOMPARE(group(first), group(second));
    QVERIFY(group(member) != group(first));
    // The three groups are CUSTNO under GetCustomerIn, CUST, and CUSTNO under Customer.
    QCOMPARE(rowCount(dm, QStringLiteral("XDuplis")), 3);
    QCOMPARE(valueOf(dm, QStringLiteral("select QualifierName from XDuplis where Kulcs = %1").arg(group(complex)))
                 .toString(),
             QString());

    // Renaming one CUSTNO renames its duplicate and hands it the comment.
    QVERIFY(ps.Locate(first));
    // Posting a new name copies the name and the comment to every row of the same group. member is
    // in another group and keeps its old name and its empty comment.
    ps.Edit();
    ps.SetFieldValue(QStringLiteral("Name"), QStringLiteral("CUSTNUM"));
    ps.SetFieldValue(QStringLiteral("Kommentar"), QStringLiteral("customer number"));
    ps.Post();
    QCOMPARE(name(second), QStringLiteral("CUSTNUM"));
    QCOMPARE(comment(second), QStringLiteral("customer number"));
    QCOMPARE(name(member), QStringLiteral("CUSTNO"));
    QCOMPARE(comment(member), QString());
    // Propagation leaves the edited row current.
    QCOMPARE(ps.Kulcs(), first);
    // The renamed duplicate is found under its new name.
    QVERIFY(ps.Locate(member));
    // Case is ignored: "custnum" finds a row stored as "CUSTNUM", and of the two rows with that
    // name it lands on first.
    QVERIFY(ps.LocateByName(QStringLiteral("custnum")));
    QCOMPARE(ps.Kulcs(), first);
    // With true as the third argument, the lowercase name matches the stored "CUSTNUM" and the key
    // picks second.
    QVERIFY(ps.Locate({QStringLiteral("Name"), QStringLiteral("Kulcs")}, {QStringLiteral("custnum"), second}, true));

    // A comment-only edit leaves the duplicates, whose names are equal, alone.
    ps.Edit();
    ps.SetFieldValue(QStringLiteral("Kommentar"), QStringLiteral("second only"));
    ps.Post();
    QCOMPARE(comment(second), QStringLiteral("second only"));
    QCOMPARE(comment(first), QStringLiteral("customer number"));

    // Nothing propagates while an import writes.
    dm.SetImporting(true);
    QVERIFY(ps.Locate(first));
    ps.Edit();
    ps.SetFieldValue(QStringLiteral("Name"), QStringLiteral("CUSTID"));
    ps.Post();
    dm.SetImporting(false);
    QCOMPARE(name(first), QStringLiteral("CUSTID"));
    QCOMPARE(name(second), QStringLiteral("CUSTNUM"));
}

void TestQuenbarDB::accentedNamesFold_data()
{
    QTest::addColumn<QString>("qualifierA");
    QTest::addColumn<QString>("nameA");
    QTest::addColumn<QString>("qualifierB");
    QTest::addColumn<QString>("nameB");
    QTest::addColumn<bool>("sameGroup");
    const QString msg = QStringLiteral("Msg");
    // Folding uppercases accented letters as well, with acute, double acute and caron alike, so
    // case is the only thing ignored.
    QTest::newRow("upper and lower accents") << msg << QStringLiteral("ÁRVÍZ") << msg << QStringLiteral("árvíz") << true;
    QTest::newRow("double acute") << msg << QStringLiteral("TŰZOLTÓ") << msg << QStringLiteral("tűzoltó") << true;
    QTest::newRow("caron") << msg << QStringLiteral("Šárka") << msg << QStringLiteral("ŠÁRKA") << true;
    QTest::newRow("qualifier folds too") << QStringLiteral("Üzenet") << QStringLiteral("ÁR") << QStringLiteral("ÜZENET")
                                         << QStringLiteral("ár") << true;
    // Folding keeps the accents, so ARVIZ and ÁRVÍZ fold differently and get two groups.
    QTest::newRow("accents are not ignored") << msg << QStringLiteral("ARVIZ") << msg << QStringLiteral("árvíz") << false;
    // The qualifier is part of a group's identity: equal names under different messages fall into
    // separate groups.
    QTest::newRow("other qualifier") << QStringLiteral("MsgA") << QStringLiteral("ÁR") << QStringLiteral("MsgB")
                                     << QStringLiteral("ÁR") << false;
}

void TestQuenbarDB::accentedNamesFold()
{
    QFETCH(QString, qualifierA);
    QFETCH(QString, nameA);
    QFETCH(QString, qualifierB);
    QFETCH(QString, nameB);
    QFETCH(bool, sameGroup);
    QTemporaryDir tmp;
    TDM dm;
    openWithOneMessage(dm, tmp.path());
    const qint64 a = addParameter(dm, nameA, QStringLiteral("string"), true, 1, qualifierA);
    // Right after addParameter the new row is current, so reading DupliCheck gives its group.
    const qint64 groupA = dm.TableParameters().AsInteger(QStringLiteral("DupliCheck"));
    addParameter(dm, nameB, QStringLiteral("string"), true, 1, qualifierB);
    const qint64 groupB = dm.TableParameters().AsInteger(QStringLiteral("DupliCheck"));
    QCOMPARE(groupA == groupB, sameGroup);
    // Rows that share a group make only one XDuplis row, while separate groups make two.
    QCOMPARE(rowCount(dm, QStringLiteral("XDuplis")), sameGroup ? 1 : 2);
    if (sameGroup) {
        // The lookup by name folds the same way.
        QVERIFY(dm.TableParameters().LocateByName(nameB));
        QCOMPARE(dm.TableParameters().Kulcs(), a);
    }
}

void TestQuenbarDB::fieldSizes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("size");
    // The sizes are character limits, checked both by the module's truncation and by the schema's
    // CHECK constraints below.
    QTest::newRow("Interfaces.CSVName") << "Interfaces" << "CSVName" << 40;
    QTest::newRow("Interfaces.DefinitionsName") << "Interfaces" << "DefinitionsName" << 30;
    QTest::newRow("Interfaces.Name") << "Interfaces" << "Name" << 100;
    QTest::newRow("Interfaces.Kommentar") << "Interfaces" << "Kommentar" << 255;
    QTest::newRow("InputsOutputs.TypeX") << "InputsOutputs" << "TypeX" << 20;
    QTest::newRow("Parameters.SequenceType") << "Parameters" << "SequenceType" << 15;
    QTest::newRow("Parameters.TypeX") << "Parameters" << "TypeX" << 100;
    QTest::newRow("XDuplis.QualifierName") << "XDuplis" << "QualifierName" << 100;
}

void TestQuenbarDB::fieldSizes()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(int, size);
    QTemporaryDir tmp;
    TDM dm;
    openWithOneMessage(dm, tmp.path());

    // TableByName finds the table from its name, so one data row can test any table's field.
    TRepositoryTable *t = dm.TableByName(table);
    QVERIFY(t);
    // 400 characters, each outside ASCII and two bytes long in UTF-8, are more than any limit
    // listed. The stored length must still equal the limit in characters, not in bytes.
    const QString longText = QString(400, QChar(0x0151)); // ő
    t->Insert();
    t->SetFieldValue(field, longText);
    // The text is cut when it is set, before Post. For example, for CSVName 400 characters become
    // 40.
    QCOMPARE(t->AsString(field), longText.left(size));
    t->Post();
    // SQLite's length() counts the characters of text, so this checks that exactly size characters
    // reached the file.
    QCOMPARE(valueOf(dm, QStringLiteral("select length(%1) from %2 where Kulcs = %3").arg(field, table).arg(t->Kulcs())),
             QVariant(qlonglong(size)));

    // The schema itself refuses what the module would have cut.
    QSqlQuery raw = dm.QWork();
    // printf('%.*c', n, 'x') repeats 'x' n times in SQLite. A text one character over the limit
    // breaks the CHECK, and a text of exactly the limit passes, so the bound is inclusive. Key
    // 1000 is clear of the rows already there.
    QVERIFY(!raw.exec(QStringLiteral("insert into %1 (Kulcs, %2) values (1000, printf('%.*c', %3, 'x'))")
                          .arg(table, field)
                          .arg(size + 1)));
    QVERIFY2(raw.lastError().text().contains(QLatin1String("CHECK constraint failed")),
             qPrintable(raw.lastError().text()));
    QVERIFY(raw.exec(QStringLiteral("insert into %1 (Kulcs, %2) values (1000, printf('%.*c', %3, 'x'))")
                         .arg(table, field)
                         .arg(size)));
}

void TestQuenbarDB::truncationKeepsSurrogatePairs()
{
    // Written as UTF-8 bytes. Once decoded it is one character made of a surrogate pair.
    const QString smiley = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // A limit of 3 would end the text between the two halves of the pair, so the whole character
    // is dropped and "ab" is left.
    QCOMPARE(RepositorySchema::Truncated(QStringLiteral("ab") + smiley, 3), QStringLiteral("ab"));
    QCOMPARE(RepositorySchema::Truncated(QStringLiteral("ab") + smiley, 4), QStringLiteral("ab") + smiley);
    // Fold uppercases and cuts in one step: "árvíz" with a limit of 3 gives "ÁRV".
    QCOMPARE(RepositorySchema::Fold(QStringLiteral("árvíz"), 3), QStringLiteral("ÁRV"));
}

void TestQuenbarDB::deleteInterfaceByCSVName()
{
    QTemporaryDir tmp;
    TDM closed;
    // On a module that was never opened the call returns quietly. Any exception here would fail
    // the test.
    closed.DeleteInterfaceByCSVName(QStringLiteral("anything")); // closed: nothing happens

    TDM dm;
    dm.OpenRepository(tmp.path(), false);
    // 60 characters, over the 40 that CSVName holds, so the stored value is cut.
    const QString longCsv = QString(60, QLatin1Char('c'));
    addInterface(dm, QStringLiteral("Gone"), longCsv);
    addOperation(dm, QStringLiteral("GoneOp"));
    addMessage(dm, QStringLiteral("input"), QStringLiteral("GoneIn"));
    QString q = QStringLiteral("GoneIn");
    addParameter(dm, QStringLiteral("GONE1"), QStringLiteral("string"), true, 1, q);
    addParameter(dm, QStringLiteral("GONE2"), QStringLiteral("string"), true, 1, q);
    const qint64 kept = addInterface(dm, QStringLiteral("Kept"), QStringLiteral("kept"));
    addOperation(dm, QStringLiteral("KeptOp"));
    addMessage(dm, QStringLiteral("output"), QStringLiteral("KeptOut"));
    q = QStringLiteral("KeptOut");
    addParameter(dm, QStringLiteral("KEPT"), QStringLiteral("string"), true, 1, q);
    // Each of GONE1, GONE2 and KEPT has a group of its own, three in all.
    QCOMPARE(rowCount(dm, QStringLiteral("XDuplis")), 3);

    // The long base name was stored cut; the lookup with the full name still finds it.
    dm.DeleteInterfaceByCSVName(longCsv);
    QCOMPARE(rowCount(dm, QStringLiteral("Interfaces")), 1);
    QCOMPARE(rowCount(dm, QStringLiteral("Operations")), 1);
    QCOMPARE(rowCount(dm, QStringLiteral("InputsOutputs")), 1);
    QCOMPARE(rowCount(dm, QStringLiteral("Parameters")), 1);
    QCOMPARE(valueOf(dm, QStringLiteral("select Name from Parameters")).toString(), QStringLiteral("KEPT"));
    QCOMPARE(rowCount(dm, QStringLiteral("XDuplis")), 3); // the groups stay
    // The tables are open again on their first rows.
    QCOMPARE(dm.TableInterfaces().Kulcs(), kept);
    QCOMPARE(dm.TableParameters().AsString(QStringLiteral("Name")), QStringLiteral("KEPT"));

    // An unknown name deletes nothing and throws nothing.
    dm.DeleteInterfaceByCSVName(QStringLiteral("unknown"));
    QCOMPARE(rowCount(dm, QStringLiteral("Interfaces")), 1);
}

void TestQuenbarDB::resetAsksForForeignFiles_data()
{
    QTest::addColumn<bool>("withReporter");
    QTest::addColumn<int>("answer");
    // The answers are stored as ints because the data columns carry plain ints; mbYes and mbNo
    // compare against them after QFETCH.
    QTest::newRow("No keeps the files") << true << int(mbNo);
    QTest::newRow("Yes deletes them") << true << int(mbYes);
    // Nobody to ask: the question is printed and its default, No, taken.
    QTest::newRow("without a reporter, No") << false << int(mbNo);
}

void TestQuenbarDB::resetAsksForForeignFiles()
{
    QFETCH(bool, withReporter);
    QFETCH(int, answer);
    QTemporaryDir tmp;
    const QString folder = tmp.path();
    // The subfolder, the uppercase ".DB" and the ".px" file show which files count as database
    // files. notes.txt must survive either answer.
    QVERIFY(QDir(folder).mkpath(QStringLiteral("sub")));
    QVERIFY(writeBytes(tmp.filePath(QStringLiteral("Other.db")), "x"));
    QVERIFY(writeBytes(tmp.filePath(QStringLiteral("Other.px")), "x"));
    QVERIFY(writeBytes(tmp.filePath(QStringLiteral("sub/Third.DB")), "x"));
    QVERIFY(writeBytes(tmp.filePath(QStringLiteral("notes.txt")), "x"));

    TTestReporter reporter;
    reporter.answerMessage(answer);
    TDM dm;
    // Without a reporter the module has no one to ask, and the test expects No.
    if (withReporter)
        dm.SetReporter(&reporter);
    // With the answer No, ResetRepositoryFiles raises EDatabaseError and deletes nothing.
    const QString error = databaseError([&] { dm.ResetRepositoryFiles(folder); });
    QCOMPARE(reporter.questions().size(), withReporter ? 1 : 0);
    if (withReporter) {
        const TTestReporter::TQuestion asked = reporter.questions().last();
        // The question names the folder and is split over two lines by "\r\n", with No as its
        // default button.
        QCOMPARE(asked.text, QStringLiteral("There is no Interfaces.DB in ") + folder + QStringLiteral("\r\nstill want to overwrite?"));
        QCOMPARE(asked.type, TMsgDlgType::Warning);
        QCOMPARE(asked.buttons, int(mbYesNo));
        QCOMPARE(asked.defaultButton, int(mbNo));
    }

    const bool deleted = answer == mbYes;
    // Only Yes lets the reset go through; No ends in "Invalid database directory" and the folder's
    // files stay as they were.
    QCOMPARE(error, deleted ? QString() : QStringLiteral("Invalid database directory ") + folder);
    QCOMPARE(QFileInfo::exists(tmp.filePath(QStringLiteral("Other.db"))), !deleted);
    QCOMPARE(QFileInfo::exists(tmp.filePath(QStringLiteral("Other.px"))), !deleted);
    QCOMPARE(QFileInfo::exists(tmp.filePath(QStringLiteral("sub/Third.DB"))), !deleted);
    QVERIFY(QFileInfo::exists(tmp.filePath(QStringLiteral("notes.txt"))));
    // Neither answer leaves a lock file behind.
    QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("Interfaces.db.lock"))));
}

void TestQuenbarDB::openWithResetEmptiesRepository()
{
    QTemporaryDir tmp;
    // OpenRepository creates both out and ParadoxDB under the temporary folder.
    const QString folder = tmp.filePath(QStringLiteral("out/ParadoxDB")); // created with its parents
    TTestReporter reporter;
    TDM dm;
    dm.SetReporter(&reporter);
    dm.OpenRepository(folder, false);
    addInterface(dm, QStringLiteral("I"), QStringLiteral("i"));
    dm.CloseRepository();
    // The name starts with Interfaces.db, so it belongs to the repository and may go without a
    // question.
    QVERIFY(writeBytes(folder + QStringLiteral("/Interfaces.db-journal.bak"), "x"));

    // true resets on opening. Only the repository's own files are present, so the reset asks
    // nothing and empties the repository.
    dm.OpenRepository(folder, true);
    QCOMPARE(reporter.questions().size(), 0); // the repository's own files: no question
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Interfaces.db-journal.bak")));
    QCOMPARE(rowCount(dm, QStringLiteral("Interfaces")), 0);
    QCOMPARE(rowCount(dm, QStringLiteral("XDuplis")), 0);
    // The lock survived the reset of the folder it guards.
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Interfaces.db.lock")));
    dm.CloseRepository();
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Interfaces.db.lock")));
}

void TestQuenbarDB::unreadableFileIsLeftAlone_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("withReporter");
    QTest::addColumn<QString>("expectedText");
    QTest::newRow("random bytes, thrown") << "random" << false << "file is not a database";
    QTest::newRow("random bytes, to the reporter") << "random" << true << "file is not a database";
    QTest::newRow("another program's database") << "foreign" << false << "is not an interface repository";
}

void TestQuenbarDB::unreadableFileIsLeftAlone()
{
    QFETCH(QString, kind);
    QFETCH(bool, withReporter);
    QFETCH(QString, expectedText);
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("Interfaces.db"));
    // "random" writes bytes SQLite cannot read, while "foreign" writes a proper SQLite file with a
    // table of another program.
    if (kind == QLatin1String("random")) {
        QByteArray bytes(8192, '\0');
        // A fixed seed gives the same bytes on every run, so a failure can be repeated.
        QRandomGenerator gen(1250);
        for (char &b : bytes)
            b = char(gen.bounded(256));
        QVERIFY(writeBytes(file, bytes));
    } else {
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            other.setDatabaseName(file);
            QVERIFY(other.open());
            QSqlQuery q(other);
            QVERIFY(q.exec(QStringLiteral("create table Customers (Id integer primary key, Name text)")));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    }
    // The bytes are kept so the test can show that the failed open wrote nothing to the file.
    const QByteArray before = fileBytes(file);

    TDM dm;
    TTestReporter reporter;
    QString message;
    if (withReporter) {
        dm.SetReporter(&reporter);
        // With a reporter the error is recorded there and EAbort is thrown instead of
        // EDatabaseError.
        QVERIFY_THROWS_EXCEPTION(EAbort, dm.OpenRepository(tmp.path(), false));
        message = reporter.LastMessage();
        QCOMPARE(reporter.Messages(), QStringLiteral("- ") + message); // recorded
        QCOMPARE(reporter.errors(), QStringList{message});
    } else {
        message = databaseError([&] { dm.OpenRepository(tmp.path(), false); });
    }
    // Both cases share the prefix "Error in Table Creation" followed by SQLite's reason or the
    // module's own reason.
    QVERIFY2(message.startsWith(QStringLiteral("Error in Table Creation\r\n")), qPrintable(message));
    QVERIFY2(message.contains(expectedText), qPrintable(message));
    // A refused open leaves the module closed, its tables inactive, the file unchanged and no lock
    // behind.
    QVERIFY(!dm.Connected());
    QVERIFY(!dm.TableInterfaces().Active());
    QCOMPARE(fileBytes(file), before);
    QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("Interfaces.db.lock"))));
}

void TestQuenbarDB::rollbackLeavesFileAsBefore()
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("Interfaces.db"));
    TDM dm;
    dm.OpenRepository(tmp.path(), false);
    const qint64 kept = addInterface(dm, QStringLiteral("Kept"), QStringLiteral("kept"));
    // Closing before reading the bytes takes them with the file at rest, so the comparison after
    // the rollback is exact.
    dm.CloseRepository();
    const QByteArray before = fileBytes(file);
    QVERIFY(!before.isEmpty());

    dm.OpenRepository(tmp.path(), false);
    try {
        // No Commit is ever called. The thrown exception ends the scope, and the transaction's
        // destructor undoes every write inside it.
        TRepositoryTransaction tx(dm);
        addInterface(dm, QStringLiteral("Aborted"), QStringLiteral("aborted"));
        addOperation(dm, QStringLiteral("Op"));
        addMessage(dm, QStringLiteral("input"), QStringLiteral("In"));
        for (int i = 0; i < 200; ++i) {
            QString q = QStringLiteral("In");
            addParameter(dm, QStringLiteral("P%1").arg(i), QStringLiteral("string"), true, 1, q);
        }
        // A pending row at the time of the throw must be dropped too, leaving the parameters in
        // Browse state.
        dm.TableParameters().Insert(); // pending when the import fails
        throw std::runtime_error("import failed");
    } catch (const std::runtime_error &) {
    }
    // The module's rows follow the file again.
    QCOMPARE(dm.TableInterfaces().RecordCount(), 1);
    QCOMPARE(dm.TableInterfaces().Kulcs(), kept);
    QCOMPARE(dm.TableParameters().State(), TRepositoryTable::TState::Browse);
    QVERIFY(dm.TableOperations().IsEmpty());
    QCOMPARE(rowCount(dm, QStringLiteral("XDuplis")), 0);
    dm.CloseRepository();
    // The file is equal byte for byte to before, header included, so the rolled-back session left
    // no trace.
    QCOMPARE(fileBytes(file), before);

    // The same writes committed are there after reopening.
    dm.OpenRepository(tmp.path(), false);
    {
        TRepositoryTransaction tx(dm);
        addInterface(dm, QStringLiteral("Committed"), QStringLiteral("committed"));
        addOperation(dm, QStringLiteral("Op"));
        // Commit is explicit, so the destructor at the end of this scope has nothing left to undo.
        tx.Commit();
    }
    dm.CloseRepository();
    dm.OpenRepository(tmp.path(), false);
    // Two interfaces: Kept from the first session and Committed. Nothing remains of Aborted.
    QCOMPARE(rowCount(dm, QStringLiteral("Interfaces")), 2);
    QCOMPARE(rowCount(dm, QStringLiteral("Operations")), 1);
}

void TestQuenbarDB::secondInstanceIsRefused()
{
    QTemporaryDir tmp;
    const QString folder = tmp.path();
    TDM first;
    first.OpenRepository(folder, false);
    addInterface(first, QStringLiteral("I"), QStringLiteral("i"));

    TDM second;
    // Both modules live in this process, so the message names this process's id. The lock belongs
    // to each open module, not to the process.
    const QString inUse = QStringLiteral("Repository ") + folder + QStringLiteral(" is in use by another program (process ")
                          + QString::number(QCoreApplication::applicationPid()) + QLatin1Char(')');
    QCOMPARE(databaseError([&] { second.OpenRepository(folder, false); }), inUse);
    QVERIFY(!second.Connected());
    // Opening with a reset and resetting the files are refused the same way, so a second module
    // can never empty a repository in use.
    QCOMPARE(databaseError([&] { second.OpenRepository(folder, true); }), inUse);
    QCOMPARE(databaseError([&] { second.ResetRepositoryFiles(folder); }), inUse);
    // The refused attempts touched neither the first module's connection nor its data.
    QCOMPARE(rowCount(first, QStringLiteral("Interfaces")), 1); // untouched, still usable
    addOperation(first, QStringLiteral("Op"));

    first.CloseRepository();
    // Once the first module closes its lock is gone, and the second opens and sees the operation
    // the first wrote.
    QVERIFY(second.OpenRepository(folder, false));
    QCOMPARE(rowCount(second, QStringLiteral("Operations")), 1);
}

void TestQuenbarDB::repositoryFolderLinkedOutIsRefused()
{
    QTemporaryDir tmp;
    const QString out = tmp.filePath(QStringLiteral("out"));
    const QString elsewhere = tmp.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(out));
    QVERIFY(writeBytes(elsewhere + QStringLiteral("/Interfaces.db"), "not a repository of ours"));
    // ParadoxDB is a symbolic link that points outside out, to a folder holding a file named like
    // the repository.
    QVERIFY(QFile::link(elsewhere, out + QStringLiteral("/ParadoxDB")));
    const QString refused = out + QStringLiteral("/ParadoxDB is a link to ") + elsewhere
                            + QStringLiteral(", outside the output directory ") + out
                            + QStringLiteral(": nothing is written or deleted through it");
    TDM dm;
    QCOMPARE(databaseError([&] { dm.OpenRepository(out + QStringLiteral("/ParadoxDB"), true); }), refused);
    QCOMPARE(databaseError([&] { dm.ResetRepositoryFiles(out + QStringLiteral("/ParadoxDB")); }), refused);
    // Neither the open with a reset nor the reset deleted or wrote anything in the link's target,
    // not even a lock file.
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("Interfaces.db")});
    QCOMPARE(fileBytes(elsewhere + QStringLiteral("/Interfaces.db")), QByteArray("not a repository of ours"));
}

void TestQuenbarDB::killedProcessLeavesConsistentFile()
{
    QTemporaryDir tmp;
    const QString folder = tmp.path();
    QProcess child;
    // The child's standard error goes straight to this test's output, so its failures show in the
    // log. Its standard output stays readable here.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The same test binary started with the flag, so main runs holdRepository in the child.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-repository"), folder});
    QVERIFY(child.waitForStarted());
    QByteArray output;
    // Reads until "ready" arrives. A wait of 120 seconds without output ends the loop, and the
    // QVERIFY2 below then prints what came.
    while (!output.contains("ready\n") && child.waitForReadyRead(120000))
        output += child.readAllStandardOutput();
    QVERIFY2(output.contains("ready\n"), output.constData());
    // The journal file shows that the child is in the middle of its transaction.
    QVERIFY(QFileInfo::exists(tmp.filePath(QStringLiteral("Interfaces.db-journal")))); // mid-transaction

    TDM dm;
    // The live child holds the lock, and the message names its process id.
    QCOMPARE(databaseError([&] { dm.OpenRepository(folder, false); }),
             QStringLiteral("Repository ") + folder + QStringLiteral(" is in use by another program (process ")
                 + QString::number(child.processId()) + QLatin1Char(')'));

    // kill ends the child without running its destructors, so its lock file and journal stay
    // behind.
    child.kill();
    QVERIFY(child.waitForFinished());
    // The dead process's lock is stale; its transaction is rolled back.
    QVERIFY(dm.OpenRepository(folder, false));
    QCOMPARE(valueOf(dm, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    QCOMPARE(rowCount(dm, QStringLiteral("Interfaces")), 1);
    QCOMPARE(dm.TableInterfaces().AsString(QStringLiteral("Name")), QStringLiteral("Committed"));
    QCOMPARE(rowCount(dm, QStringLiteral("Parameters")), 0);
    addInterface(dm, QStringLiteral("After"), QStringLiteral("after"));
    // The rolled-back rows never count: with Committed at key 1 as the highest, the next key is 2.
    QCOMPARE(dm.TableInterfaces().Kulcs(), 2);
}

void TestQuenbarDB::sqliteShellReadsAndWrites()
{
    // Without the sqlite3 program this test cannot run, so it is skipped instead of failing.
    if (sqliteShell().isEmpty())
        QSKIP("the sqlite3 shell is not installed");
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("Interfaces.db"));
    TDM dm;
    dm.OpenRepository(tmp.path(), false);
    addInterface(dm, QStringLiteral("Shop"), QStringLiteral("shop"));
    addOperation(dm, QStringLiteral("Op"));
    addMessage(dm, QStringLiteral("input"), QStringLiteral("In"));
    QString q = QStringLiteral("In");
    addParameter(dm, QStringLiteral("A"), QStringLiteral("string"), true, 1, q);
    addParameter(dm, QStringLiteral("B"), QStringLiteral("Customer"), false, 1, q);
    addParameter(dm, QStringLiteral("C"), QStringLiteral("int"), true, 2, q);

    // Readable while the program holds it open, and after it closed it.
    TShellResult r = runShell(file, QStringLiteral("select count(*) from Parameters"));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QStringLiteral("3"));
    dm.CloseRepository();
    // The three groups are A, B and C. C is under Customer, the type of the complex B, so its
    // qualifier differs. application_id must equal TDM::ApplicationId.
    r = runShell(file, QStringLiteral("select count(*) from XDuplis; PRAGMA integrity_check; PRAGMA application_id"));
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QStringLiteral("3\nok\n%1").arg(TDM::ApplicationId));

    // Writable: a name changed with the shell is found case-insensitively
    // once the program opens the file again; over-long text is refused.
    r = runShell(file, QString::fromUtf8("update Interfaces set Name = 'Árvíztűrő' where Kulcs = 1"));
    QCOMPARE(r.exitCode, 0);
    // 41 characters are one over CSVName's 40. The CHECK in the schema refuses it for any program,
    // not only for the module.
    r = runShell(file, QStringLiteral("insert into Interfaces (Kulcs, CSVName) values (9, printf('%.*c', 41, 'x'))"));
    QVERIFY(r.exitCode != 0);
    QVERIFY2(r.err.contains(QLatin1String("CHECK constraint failed")), qPrintable(r.err));
    dm.OpenRepository(tmp.path(), false);
    QVERIFY(dm.TableInterfaces().LocateByName(QString::fromUtf8("ÁRVÍZTŰRŐ")));
    // The refused insert left Interfaces with its one row.
    QCOMPARE(rowCount(dm, QStringLiteral("Interfaces")), 1);
}

void TestQuenbarDB::otherProgramsRowsAreFoldedAgain_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("foldQuery");
    QTest::addColumn<QString>("fold");
    // Each row's statements change a name without its fold column, and the query reads the fold
    // the module must have made on reopening.
    QTest::newRow("name changed") << QStringList{QString::fromUtf8("update Interfaces set Name = 'Árvíztűrő'")}
                                  << "select NameFold from Interfaces where Kulcs = 1" << QString::fromUtf8("ÁRVÍZTŰRŐ");
    QTest::newRow("row added without its fold")
        << QStringList{QString::fromUtf8("insert into Operations (Kulcs, InterfacesKulcs, OperationsKulcs, UpPointer, "
                                         "Name) values (2, 1, 2, 1, 'ügyfél')")}
        << "select NameFold from Operations where Kulcs = 2" << QString::fromUtf8("ÜGYFÉL");
    QTest::newRow("through a write-ahead log and back")
        << QStringList{QStringLiteral("PRAGMA journal_mode = WAL"),
                       QString::fromUtf8("update Parameters set Name = 'körte' where Kulcs = 1"),
                       QStringLiteral("PRAGMA journal_mode = DELETE")}
        << "select NameFold from Parameters where Kulcs = 1" << QString::fromUtf8("KÖRTE");
    QTest::newRow("write-ahead log left on")
        << QStringList{QStringLiteral("PRAGMA journal_mode = WAL"),
                       QString::fromUtf8("update InputsOutputs set Name = 'bemenő' where Kulcs = 1")}
        << "select NameFold from InputsOutputs where Kulcs = 1" << QString::fromUtf8("BEMENŐ");
    QTest::newRow("duplicate group renamed") << QStringList{QString::fromUtf8("update XDuplis set OwnName = 'szilva'")}
                                             << "select OwnNameFold from XDuplis where Kulcs = 1"
                                             << QString::fromUtf8("SZILVA");
    // A program that keeps the header's user version as it found it.
    QTest::newRow("stamp written back")
        << QStringList{QStringLiteral("BEGIN"), QString::fromUtf8("update Interfaces set Name = 'ág'"),
                       QStringLiteral("PRAGMA user_version = %stamp"), QStringLiteral("COMMIT")}
        << "select NameFold from Interfaces where Kulcs = 1" << QString::fromUtf8("ÁG");
}

void TestQuenbarDB::otherProgramsRowsAreFoldedAgain()
{
    QFETCH(QStringList, statements);
    QFETCH(QString, foldQuery);
    QFETCH(QString, fold);
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("Interfaces.db"));
    TDM dm;
    openWithOneMessage(dm, tmp.path());
    QString qualifier = QStringLiteral("M");
    addParameter(dm, QStringLiteral("alma"), QStringLiteral("string"), true, 1, qualifier);
    dm.CloseRepository();
    // Closing stamped the file: change counter and user version are equal.
    QVERIFY(stampedAsChecked(file));

    // user_version is a signed 32-bit value in SQLite, hence the cast of the counter read from the
    // header.
    statements.replaceInStrings(QStringLiteral("%stamp"), QString::number(qint32(headerCounters(file).second)));
    QCOMPARE(otherProgram(file, statements), QString());
    // Every row's statements leave the file unstamped, even the one that rewrites the old user
    // version.
    QVERIFY(!stampedAsChecked(file));
    // The unstamped file makes the open refold the rows, so foldQuery now gives the uppercase
    // value.
    dm.OpenRepository(tmp.path(), false);
    QCOMPARE(valueOf(dm, foldQuery).toString(), fold);
    dm.CloseRepository();
    QVERIFY(stampedAsChecked(file)); // checked now, and left so
}

void TestQuenbarDB::ownWritesKeepFoldsCurrent()
{
    QTemporaryDir tmp;
    const QString folder = tmp.filePath(QStringLiteral("out/ParadoxDB"));
    const QString file = QDir(folder).filePath(QStringLiteral("Interfaces.db"));
    TDM dm;
    dm.OpenRepository(folder, false);
    addInterface(dm, QString::fromUtf8("éva"), QStringLiteral("eva"));
    addOperation(dm, QString::fromUtf8("öt"));
    addMessage(dm, QStringLiteral("input"), QString::fromUtf8("ügy"));
    QString qualifier = QString::fromUtf8("ügy");
    const qint64 first = addParameter(dm, QString::fromUtf8("árvíz"), QStringLiteral("string"), true, 1, qualifier);
    addParameter(dm, QString::fromUtf8("ÁRVÍZ"), QStringLiteral("string"), true, 1, qualifier);
    // An edit renames the duplicate too.
    QVERIFY(dm.TableParameters().Locate(first));
    dm.TableParameters().Edit();
    dm.TableParameters().SetFieldValue(QStringLiteral("Name"), QString::fromUtf8("tűzoltó"));
    dm.TableParameters().Post();
    // The import writes through its own lean path.
    TWsdlImporter importer(dm, tmp.filePath(QStringLiteral("out")));
    importer.ImportWsdlFile(writeFile(
        tmp.filePath(QStringLiteral("kert.wsdl")),
        wsdl(QString(), QString::fromUtf8("  <wsdl:message name=\"Kérés\"><wsdl:part name=\"név\" type=\"xsd:string\"/>"
                                          "</wsdl:message>"),
             QString::fromUtf8("<wsdl:operation name=\"Ültet\"><wsdl:input message=\"tns:Kérés\"/></wsdl:operation>"))));

    // Every fold is the code page upper case of its field, without any open since.
    int compared = 0;
    // Every field marked folded is compared, in every row, with Fold of its value cut to the
    // field's size, straight after the writes and without reopening.
    for (const TRepositoryTableDef &table : RepositorySchema::Tables())
        for (const TRepositoryField &f : table.fields) {
            if (!f.folded)
                continue;
            QSqlQuery q = dm.QWork();
            QVERIFY(q.exec(QStringLiteral("select Kulcs, %1, %2 from %3")
                               .arg(f.name, RepositorySchema::FoldColumn(f.name), table.name)));
            while (q.next()) {
                QCOMPARE(q.value(2).toString(), RepositorySchema::Fold(q.value(1).toString(), f.size));
                ++compared;
            }
        }
    // 2 + 2 + 2 + 3 + 4 = 13 values: the import adds one interface, operation, message and
    // parameter to the rows made above, and the two groups are counted twice.
    QCOMPARE(compared, 2 + 2 + 2 + 3 + 2 * 2); // interfaces, operations, messages, parameters; groups twice
    // The rename propagated to the duplicate, and its fold followed, so both rows fold to TŰZOLTÓ.
    QCOMPARE(valueOf(dm, QStringLiteral("select count(*) from Parameters where NameFold = '%1'")
                             .arg(QString::fromUtf8("TŰZOLTÓ"))).toInt(), 2);
    dm.CloseRepository();
    QVERIFY(stampedAsChecked(file));

    // A session that only reads leaves the file as it was.
    const QByteArray before = fileBytes(file);
    dm.OpenRepository(folder, false);
    QVERIFY(dm.TableInterfaces().LocateByName(QString::fromUtf8("ÉVA")));
    dm.CloseRepository();
    QCOMPARE(fileBytes(file), before);

    // A stamped file is taken as the program left it: opening it reads no
    // row, so even a fold planted under a stamp made to look valid stays.
    const quint32 counter = headerCounters(file).first;
    QCOMPARE(otherProgram(file, {QStringLiteral("BEGIN"), QStringLiteral("update Interfaces set NameFold = 'PLANTED'"),
                                 QStringLiteral("PRAGMA user_version = %1").arg(qint32(counter + 1)),
                                 QStringLiteral("COMMIT")}),
             QString());
    QVERIFY(stampedAsChecked(file));
    dm.OpenRepository(folder, false);
    // A stamped file is taken as it is, so the planted fold is not corrected.
    QCOMPARE(valueOf(dm, QStringLiteral("select NameFold from Interfaces")).toString(), QStringLiteral("PLANTED"));
}

void TestQuenbarDB::runOfImportsEndsOnRollbackJournal_data()
{
    QTest::addColumn<bool>("openedDuringRun");
    QTest::addColumn<bool>("closedDuringRun");
    QTest::newRow("run inside one open") << false << false;
    QTest::newRow("opened during the run") << true << false;
    QTest::newRow("closed during the run") << false << true;
}

void TestQuenbarDB::runOfImportsEndsOnRollbackJournal()
{
    QFETCH(bool, openedDuringRun);
    QFETCH(bool, closedDuringRun);
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("Interfaces.db"));
    TDM dm;
    // Set before the open, bulk writes take effect when the repository opens. Otherwise they
    // switch on afterwards, on the open file.
    if (openedDuringRun)
        dm.SetBulkWrites(true);
    dm.OpenRepository(tmp.path(), false);
    dm.SetBulkWrites(true);
    // Bulk writes use the write-ahead log.
    QCOMPARE(valueOf(dm, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
    addInterface(dm, QStringLiteral("Shop"), QStringLiteral("shop"));
    addOperation(dm, QStringLiteral("Op"));
    // Each insert is committed as it happens, so another process counts the operation in the
    // middle of the run.
    if (!sqliteShell().isEmpty()) { // another program sees every commit of the run
        const TShellResult r = runShell(file, QStringLiteral("select count(*) from Operations"));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QStringLiteral("1"));
    }
    // Closing during a run must also bring the file back to a rollback journal.
    if (closedDuringRun) {
        dm.CloseRepository();
    } else {
        dm.SetBulkWrites(false);
        // Ending the run brings back the delete journal and synchronous 2, under which every
        // commit is synced again.
        QCOMPARE(valueOf(dm, QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("delete"));
        QCOMPARE(valueOf(dm, QStringLiteral("PRAGMA synchronous")).toInt(), 2); // every commit synced again
        dm.CloseRepository();
    }
    // The log is written back and gone; the header asks for no log, and the
    // next open need not check the file.
    QVERIFY(!QFileInfo::exists(file + QStringLiteral("-wal")));
    const QByteArray header = fileBytes(file).left(20);
    // Bytes 18 and 19 of the SQLite header are the write and read format versions. 1 means a
    // rollback journal and 2 the write-ahead log, so a value of 1 means no log is expected.
    QCOMPARE(int(header[18]), 1);
    QCOMPARE(int(header[19]), 1);
    QVERIFY(stampedAsChecked(file));
    // Cleared before the next open, so the file is opened in the ordinary journal mode.
    dm.SetBulkWrites(false);
    dm.OpenRepository(tmp.path(), false);
    QCOMPARE(rowCount(dm, QStringLiteral("Operations")), 1);
    QCOMPARE(valueOf(dm, QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

void TestQuenbarDB::levelGraf_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The picture is the level times five spaces, two digits, two spaces and the name. Level 2
    // gives 10 spaces and "02  AMOUNT".
    QTest::newRow("level 2") << 2 << "AMOUNT" << QString(10, QLatin1Char(' ')) + QStringLiteral("02  AMOUNT");
    QTest::newRow("level 1") << 1 << "A" << QStringLiteral("     01  A");
    // Level 0 has no indent, so the picture starts with "00".
    QTest::newRow("no level") << 0 << "PART" << QStringLiteral("00  PART");
    QTest::newRow("two digits") << 12 << "X" << QString(60, QLatin1Char(' ')) + QStringLiteral("12  X");
    // Level 60 wants 300 spaces. The picture is cut at 255, so only spaces remain, with no digits
    // and no name.
    QTest::newRow("cut at 255") << 60 << "LONG" << QString(255, QLatin1Char(' '));
}

void TestQuenbarDB::levelGraf()
{
    QFETCH(int, level);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(TDM::LevelGraf(level, name), expected);
    // The grids' SQL picture is the same.
    QTemporaryDir tmp;
    TDM dm;
    dm.OpenRepository(tmp.path(), false);
    QSqlQuery q = dm.QWork();
    // LevelGrafSql reads the columns LevelX and Name. The one-row subselect with bound values
    // feeds it the same input as the C++ function, and both results must match.
    QVERIFY(q.prepare(QStringLiteral("select ") + TDM::LevelGrafSql() + QStringLiteral(" from (select ? as LevelX, ? as Name)")));
    q.addBindValue(level);
    q.addBindValue(name);
    QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
    QCOMPARE(q.value(0).toString(), expected);
}

int main(int argc, char *argv[])
{
    // Child mode runs only with exactly this flag and a folder. It still needs a QCoreApplication
    // before the module uses Qt's SQL drivers.
    if (argc == 3 && qstrcmp(argv[1], "--hold-repository") == 0) {
        QCoreApplication app(argc, argv);
        return holdRepository(QString::fromLocal8Bit(argv[2]));
    }
    // The usual test run. main is written by hand so the child mode can be handled before
    // QTest::qExec.
    QCoreApplication app(argc, argv);
    TestQuenbarDB test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quenbardb.moc"
