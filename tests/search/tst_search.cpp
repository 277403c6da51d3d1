// The search program on the examples' COBOL and Java systems staged as one
// job: definitions and uses of each kind of name, with file and line, in
// "Search.txt"; a job without a usable search type or name.
#include "Search.h"

#include "TextFile.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The shell's staging of the examples' two systems, with the search parameters.
void stage(const QString &out, const QString &type, const QString &name)
{
    // Entries collects the Orig_File and File element pairs for last.xml across both systems.
    QStringList entries;
    // n numbers files across both systems. ORDERS comes first, so SHOP's files continue the count
    // where ORDERS ended.
    int n = 0;
    for (const char *system : {"cobol/ORDERS", "java/SHOP"}) {
        const QString root = QStringLiteral(QUENBAR_EXAMPLES_DIR "/") + QLatin1String(system);
        QStringList files;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QDir(root).relativeFilePath(it.next());
        // Sorting fixes each file's number, since QDirIterator gives no defined order.
        files.sort();
        for (const QString &rel : files) {
            ++n;
            // The number is padded with zeros to four digits, and the suffix is upper-cased. For
            // example, the third file, a .cbl, is staged as COMP0001\MOD0001\SRC0003.CBL.
            const QString staged = QStringLiteral("COMP0001\\MOD0001\\SRC%1.%2").arg(n, 4, 10, QLatin1Char('0')).arg(QFileInfo(rel).suffix().toUpper());
            // The job file keeps backslashes, but the copy on disk needs forward slashes.
            const QString target = out + QStringLiteral("/workinp/") + QString(staged).replace(u'\\', u'/');
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(root + u'/' + rel, target);
            const QString num = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
            // section(u'/', 1) drops the language folder. This yields names such as
            // ORDERS\BATCH\RATECALC\RATECALC.cbl, the same form as the expected hits.
            const QString orig = QString::fromLatin1(system).section(u'/', 1) + u'\\' + QString(rel).replace(u'/', u'\\');
            entries << QStringLiteral("  <Orig_File_%1>%2</Orig_File_%1>").arg(num, orig)
                    << QStringLiteral("  <File_%1>%2</File_%1>").arg(num, staged);
        }
    }
    // The search name is HTML-escaped because it sits inside an attribute. The search type is
    // inserted unescaped.
    QStringList x{QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"), QStringLiteral("<QUENBAR_MIRETH>"),
                  QStringLiteral(" <Names ProductName = \"Demo\" SystemName = \"MIXED\" />"), QStringLiteral(" <Parameters"),
                  QStringLiteral("  SearchType = \"%1\" ").arg(type),
                  QStringLiteral("  SearchName = \"%1\" ").arg(name.toHtmlEscaped()), QStringLiteral(" /> "),
                  QStringLiteral(" <Directories>"), QStringLiteral("  <Input_Dir>workinp</Input_Dir>"),
                  QStringLiteral(" </Directories>"), QStringLiteral(" <Files>")};
    x << entries << QStringLiteral(" </Files>") << QStringLiteral("</QUENBAR_MIRETH>");
    TextFile::writeLines(out + QStringLiteral("/last.xml"), x);
}

// "file line N what" of each hit line in a section of Search.txt.
QStringList hits(const QStringList &report, const QString &section)
{
    QStringList out;
    // If the section heading is absent, start is -1, the loop condition fails at once and the list
    // stays empty.
    const qsizetype start = report.indexOf(section);
    // A section's hits are the lines indented by two spaces that follow its heading. The first
    // line without that indent ends the section.
    for (qsizetype k = start + 1; start >= 0 && k < report.size() && report[k].startsWith(QLatin1String("  ")); ++k) {
        const QString line = report[k];
        if (line.trimmed() == QLatin1String("(none)"))
            continue;
        // The first 62 characters hold the file column. Of the words after it, the second and
        // third become the line number and kind. value() returns an empty string when a line has
        // fewer words.
        const QString file = line.left(62).trimmed();
        const QStringList rest = line.mid(62).simplified().split(u' ');
        out << QStringLiteral("%1 %2 %3").arg(file, rest.value(1), rest.value(2));
    }
    return out;
}

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void searchesTheJob_data();
    void searchesTheJob();
    void unusableSearch_data();
    void unusableSearch();
};

void TestSearch::searchesTheJob_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("definitions");
    QTest::addColumn<QStringList>("uses");

    // Each expected list is in report order, since it is compared whole to hits.
    QTest::newRow("program called by another") << "PROG" << "ratecalc"
        << QStringList{"ORDERS\\BATCH\\RATECALC\\RATECALC.cbl 2 PROGRAM-ID"}
        << QStringList{"ORDERS\\BATCH\\ORDBATCH\\ORDBATCH.cbl 66 CALL"};
    QTest::newRow("copybook") << "COPY" << "RATEPARM"
        << QStringList{"ORDERS\\COPY\\COPYLIB\\RATEPARM.cpy 1 copybook"}
        << QStringList{"ORDERS\\BATCH\\ORDBATCH\\ORDBATCH.cbl 28 COPY", "ORDERS\\BATCH\\RATECALC\\RATECALC.cbl 9 COPY"};
    QTest::newRow("data item of a copybook used in two programs") << "DATA" << "RP-RETURN-CODE"
        << QStringList{"ORDERS\\COPY\\COPYLIB\\RATEPARM.cpy 8 level"}
        << QStringList{"ORDERS\\BATCH\\ORDBATCH\\ORDBATCH.cbl 67 reference", "ORDERS\\BATCH\\RATECALC\\RATECALC.cbl 12 reference",
                       "ORDERS\\BATCH\\RATECALC\\RATECALC.cbl 20 reference"};
    QTest::newRow("paragraph by PERFORM THRU and GO TO") << "Paragraph" << "2000-EXIT"
        << QStringList{"ORDERS\\BATCH\\ORDBATCH\\ORDBATCH.cbl 55 paragraph"}
        << QStringList{"ORDERS\\BATCH\\ORDBATCH\\ORDBATCH.cbl 33 PERFORM", "ORDERS\\BATCH\\ORDBATCH\\ORDBATCH.cbl 49 GO"};
    QTest::newRow("java method and its call") << "METH" << "findByNumber"
        << QStringList{"SHOP\\data\\jdbc\\OrderDao.java 46 method"}
        << QStringList{"SHOP\\service\\order\\OrderService.java 51 call"};
    QTest::newRow("java class across files") << "CLAS" << "OrderDao"
        << QStringList{"SHOP\\data\\jdbc\\OrderDao.java 20 class"}
        << QStringList{"SHOP\\data\\jdbc\\OrderDao.java 23 reference", "SHOP\\service\\order\\OrderService.java 3 import",
                       "SHOP\\service\\order\\OrderService.java 19 reference", "SHOP\\service\\order\\OrderService.java 22 reference"};
    // The lower-case form of OrderDao must find nothing in either section.
    QTest::newRow("java names are case-sensitive") << "CLAS" << "orderdao" << QStringList() << QStringList();
    QTest::newRow("unknown name") << "PROG" << "NOSUCH" << QStringList() << QStringList();
}

void TestSearch::searchesTheJob()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QStringList, definitions);
    QFETCH(QStringList, uses);
#ifndef QUENBAR_SEARCH_JAVA
    // Without the Java analyser, only the COBOL rows run.
    if (type == QLatin1String("METH") || type == QLatin1String("CLAS"))
        QSKIP("the Java analyser is not built");
#endif
    QTemporaryDir dir;
    stage(dir.path(), type, name);
    // The job's parameter file is passed as the only argument, and a successful search must return
    // ExitOk.
    QCOMPARE(Search::runSearch({dir.path() + QStringLiteral("/last.xml")}), int(Search::ExitOk));
    const QStringList report = TextFile::readLines(dir.path() + QStringLiteral("/Search.txt"));
    QCOMPARE(hits(report, QStringLiteral("Definitions")), definitions);
    QCOMPARE(hits(report, QStringLiteral("Uses")), uses);
    // The report's last line sums the two sections.
    QCOMPARE(report.last(), QStringLiteral("%1 definition(s), %2 use(s)").arg(definitions.size()).arg(uses.size()));
    // The log is named after the SystemName from last.xml and written under Exports.
    QVERIFY(TextFile::readText(dir.path() + QStringLiteral("/Exports/MIXED.log")).contains(QStringLiteral("\"%1\": %2 definition(s)").arg(name).arg(definitions.size())));
}

void TestSearch::unusableSearch_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown type") << "TABL" << "ORDERS" << "Unknown search type \"TABL\"";
    // A name of only spaces counts as no name at all.
    QTest::newRow("no name") << "PROG" << "  " << "No name to search for was given";
}

void TestSearch::unusableSearch()
{
    QFETCH(QString, type);
    QFETCH(QString, name);
    QFETCH(QString, message);
    QTemporaryDir dir;
    stage(dir.path(), type, name);
    // Even a rejected job still writes Search.txt.
    QCOMPARE(Search::runSearch({dir.path() + QStringLiteral("/last.xml")}), int(Search::ExitBadParameterFile));
    // QStringList::contains needs a whole line equal to the message, not a substring.
    QVERIFY(TextFile::readLines(dir.path() + QStringLiteral("/Search.txt")).contains(message));
}

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
