// The printed statistics layouts, the hard copy, the charts beside the
// previews and the print commands, offscreen: rows, colours and formats
// of the layouts, and the PDF they export read back as text.

#include "HardCopy.h"
#include "PrintCommands.h"
#include "StatisticCharts.h"
#include "StatisticLayouts.h"
#include "Statistics.h"
#include "StatisticsFixture.h"
#include "TextFile.h"
#include "core/TestReporter.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace StatisticsFixture;

namespace {

// The text of a PDF's pages first to last (all of them when last is 0).
QString pdfText(const QString &file, int first = 1, int last = 0)
{
    // Runs pdftotext, which must be on the path: -layout keeps the columns apart with blanks, and
    // the closing - sends the text to standard output, which is read once the process ends or 30
    // seconds pass. If the tool cannot run, the text is empty and the callers' checks fail.
    QProcess p;
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-layout"),
                     QStringLiteral("-f"), QString::number(first)};
    // -l is passed only for a positive last page, so the default 0 reads to the end of the
    // document.
    if (last > 0)
        args << QStringLiteral("-l") << QString::number(last);
    p.start(QStringLiteral("pdftotext"), args << file << QStringLiteral("-"));
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TArchiveNames names(const QString &out)
{
    // The system is left empty because the statistics read the whole product version; fileRun sets
    // a system for each import.
    return {out, QStringLiteral("Prod"), QString(), QStringLiteral("1.0")};
}

void fileRun(TStatisticMode mode, const QString &out, const QString &system, const QString &result)
{
    // A result is filed only together with its log of the same name, so both are written before
    // the import.
    TextFile::writeText(out + u'/' + system + QStringLiteral(".xml"), result);
    TextFile::writeText(out + u'/' + system + QStringLiteral(".txt"), QStringLiteral("log\r\n"));
    TArchiveNames n = names(out);
    n.System = system;
    TTestReporter reporter;
    // A failed QVERIFY here returns only from fileRun; the caller goes on with whatever was filed.
    QVERIFY(TStatisticsArchive(mode, n, &reporter).Import());
}

// Two systems: SysA weighs 5 (Devl 4 + User 1), SysB 12 (Test 8 + Mngr 4).
void twoDefectSystems(const QString &out)
{
    // SysB is filed before SysA, and the layouts still list SysA first. The four count sets are
    // the developers, testers, managers and users: the testers' one Fatal weighs 8 and the
    // managers' one Severe weighs 4, 12 in all; the component Kernel has one Fatal, 8.
    fileRun(TStatisticMode::Defects, out, QStringLiteral("SysB"),
            defectResult(QStringLiteral("Prod"), QStringLiteral("SysB"), QStringLiteral("1.0"),
                         {counts(0, 0, 0, 0, 0), counts(1, 0, 0, 0, 0), counts(0, 1, 0, 0, 0), counts(0, 0, 0, 0, 0)},
                         {{QStringLiteral("Kernel"), counts(1, 0, 0, 0, 0)}}));
    // SysA: the developers' Severe 1 weighs 4 and their two Unknown add nothing; the users' Minor
    // 1 weighs 1. Component Shell has Severe and Medium, 4 + 2 = 6, and Io has five Minor, 5.
    fileRun(TStatisticMode::Defects, out, QStringLiteral("SysA"),
            defectResult(QStringLiteral("Prod"), QStringLiteral("SysA"), QStringLiteral("1.0"),
                         {counts(0, 1, 0, 0, 2), counts(0, 0, 0, 0, 0), counts(0, 0, 0, 0, 0), counts(0, 0, 0, 1, 0)},
                         {{QStringLiteral("Shell"), counts(0, 1, 1, 0, 0)}, {QStringLiteral("Io"), counts(0, 0, 0, 5, 0)}}));
}

QColor background(const TReportRow &row, int cell)
{
    // Cells are counted from 0; cell 7 is the weighted or impact column in the layouts checked
    // below.
    return row.Cells.at(cell).Background;
}

} // namespace

// Each private slot is a test function; the slots ending in _data feed rows to their partners.
class TestStatisticLayouts : public QObject
{
    Q_OBJECT
private slots:
    void defectStatisticBlocks();
    void rankingLastLine_data();
    void rankingLastLine();
    void changeStatisticFormats();
    void projectLines();
    void defectStatisticPdf();
    void hardCopyPages();
    void charts();
    void printCaption_data();
    void printCaption();
    void printFile();
    void statisticPreview();
    void emptyArchiveShowsNoPreview();
};

void TestStatisticLayouts::defectStatisticBlocks()
{
    QTemporaryDir dir;
    twoDefectSystems(dir.path());
    TQRfrm_DefectStatistic layout;
    FillLayout(layout, TStatistics(names(dir.path()), nullptr).DefectStatistic());
    // There is one block per system in name order and a last block for the product total. Inside a
    // block, row 0 is the title, row 1 the column heads, rows 2 to 5 the developers, testers,
    // managers and users, and row 6 the system total.
    const QList<TReportBlock> blocks = layout.Blocks();
    QCOMPARE(blocks.size(), 3);
    QCOMPARE(blocks[0][0].Cells[1].Text, QStringLiteral("SysA"));
    QCOMPARE(blocks[1][0].Cells[1].Text, QStringLiteral("SysB"));
    QCOMPARE(blocks[2][0].Cells[0].Text, QStringLiteral("Product total:"));
    // The product total's title row leaves the system name cell empty.
    QVERIFY(blocks[2][0].Cells[1].Text.isEmpty());
    QCOMPARE(blocks[0][0].Cells[2].Text, QStringLiteral("E r r o r   S e v e r i t y   C l a s s e s "));
    QCOMPARE(blocks[0][1].Text(), QStringLiteral("Defect Reporter Fatal Severe Medium Minor Unknown Total Weighted total "
                                                 "Portion (of weighted defects)"));
    // SysA: Developers Severe 1 and Unknown 2 weigh 4 of 5; Users Minor 1.
    QCOMPARE(blocks[0][2].Text(), QStringLiteral("Developers 0 1 0 0 2 3 4 0.80"));
    QCOMPARE(blocks[0][5].Text(), QStringLiteral("Users 0 0 0 1 0 1 1 0.20"));
    QCOMPARE(blocks[0][6].Text(), QStringLiteral("System Total 0 1 0 1 2 4 5 "));
    // A weighted total of 5 is shown on green.
    QCOMPARE(background(blocks[0][6], 7), QColor(0x80, 0xFF, 0x80));
    // SysB weighs 12: red; Testers 8 yellow; the product total 17 with Managers 4 on green.
    QCOMPARE(blocks[1][6].Cells[7].Text, QStringLiteral("12"));
    QCOMPARE(background(blocks[1][6], 7), QColor(0xFF, 0, 0));
    QCOMPARE(background(blocks[1][3], 7), QColor(0xFF, 0xFF, 0));
    // The product total sums both systems: Fatal 1 from SysB's testers, Severe 2 from SysA's
    // developers and SysB's managers, and weighted 5 + 12 = 17.
    QCOMPARE(blocks[2][6].Text(), QStringLiteral("System Total 1 2 0 1 2 6 17 "));
    // The managers' 4 of 17 is 0.235, shown with two digits as 0.24.
    QCOMPARE(blocks[2][4].Text(), QStringLiteral("Managers 0 1 0 0 0 1 4 0.24"));
    // Row 6 of every block, the product total's included, leaves the portion cell empty.
    for (const TReportBlock &block : blocks)
        QVERIFY(block[6].Cells.last().Text.isEmpty());
}

void TestStatisticLayouts::rankingLastLine_data()
{
    QTest::addColumn<bool>("change");
    QTest::newRow("defect ranking") << false;
    QTest::newRow("change ranking") << true;
}

void TestStatisticLayouts::rankingLastLine()
{
    QFETCH(bool, change);
    QTemporaryDir dir;
    QList<TReportBlock> blocks;
    TReportBlock header;
    if (change) {
        // Component A has impact 0.04 and B has 0.1234, so the ranking puts B first.
        fileRun(TStatisticMode::Changes, dir.path(), QStringLiteral("SysC"),
                changeResult(QStringLiteral("Prod"), QStringLiteral("SysC"), QStringLiteral("1.0"), {},
                             {{QStringLiteral("A"), TChangeCounts{{1, 0, 0, 0, 0}, QStringLiteral("0.04")}},
                              {QStringLiteral("B"), TChangeCounts{{0, 1, 0, 0, 0}, QStringLiteral("0.1234")}}}));
        TQRfrm_ChangeRanking layout;
        FillLayout(layout, TStatistics(names(dir.path()), nullptr).ChangeRanking());
        blocks = layout.Blocks();
        header = layout.HeaderRows();
        QCOMPARE(header[1].Cells.last().Text, QStringLiteral("Portion (of impact)"));
        QCOMPARE(blocks[0][0].Cells[0].Text, QStringLiteral("B"));
        // Impact is shown with three digits, so 0.1234 becomes 0.123; it is on red, while A's 0.04
        // is on green.
        QCOMPARE(blocks[0][0].Cells[7].Text, QStringLiteral("0.123"));
        QCOMPARE(background(blocks[0][0], 7), QColor(0xFF, 0, 0));
        QCOMPARE(background(blocks[1][0], 7), QColor(0x80, 0xFF, 0x80));
    } else {
        twoDefectSystems(dir.path());
        TQRfrm_DefectRanking layout;
        FillLayout(layout, TStatistics(names(dir.path()), nullptr).DefectRanking());
        blocks = layout.Blocks();
        header = layout.HeaderRows();
        QCOMPARE(header[0].Cells[0].Text, QStringLiteral("E r r o r   S e v e r i t y   C l a s s e s "));
        // Kernel 8, Shell 6, Io 5 of 19.
        QCOMPARE(blocks[0][0].Text(), QStringLiteral("Kernel 1 0 0 0 0 1 8 0.42"));
        // Kernel's 8 of 19 is 0.421, shown as 0.42, and Io's 5 of 19 is 0.263, shown as 0.26.
        QCOMPARE(blocks[2][0].Text(), QStringLiteral("Io 0 0 0 5 0 5 5 0.26"));
    }
    // One block per ranked component plus the product total: two changes, A and B, and three
    // defect components.
    QCOMPARE(blocks.size(), change ? 3 : 4);
    const TReportRow &last = blocks.last()[0];
    QCOMPARE(last.Cells[0].Text, QStringLiteral("Product Total"));
    // The product total row has an empty, white portion cell, while the component rows carry
    // signal colours.
    QVERIFY(last.Cells.last().Text.isEmpty());
    QCOMPARE(last.Cells.last().Background, QColor(Qt::white));
}

void TestStatisticLayouts::changeStatisticFormats()
{
    QTemporaryDir dir;
    // The groups are developers, testers, managers and users, with impacts 0.06, 0, 0 and 0.12, so
    // the system's impact is 0.18.
    fileRun(TStatisticMode::Changes, dir.path(), QStringLiteral("SysC"),
            changeResult(QStringLiteral("Prod"), QStringLiteral("SysC"), QStringLiteral("1.0"),
                         {TChangeCounts{{1, 0, 0, 0, 0}, QStringLiteral("0.06")}, TChangeCounts{{0, 0, 0, 0, 0}, QStringLiteral("0.0")},
                          TChangeCounts{{0, 0, 0, 0, 0}, QStringLiteral("0.0")}, TChangeCounts{{0, 2, 0, 0, 0}, QStringLiteral("0.12")}}));
    TQRfrm_ChangeStatistic layout;
    FillLayout(layout, TStatistics(names(dir.path()), nullptr).ChangeStatistic());
    const QList<TReportBlock> blocks = layout.Blocks();
    QCOMPARE(blocks[0][0].Cells[2].Text, QStringLiteral("C h a n g  e   R e p o r t   C l a s s e s "));
    QCOMPARE(blocks[0][1].Cells[0].Text, QStringLiteral("Change requester"));
    // 0.06 of 0.18 gives the portion 0.33; 0.06 is shown with three digits and is on yellow.
    QCOMPARE(blocks[0][2].Text(), QStringLiteral("Developers 1 0 0 0 0 1 0.060 0.33"));
    QCOMPARE(background(blocks[0][2], 7), QColor(0xFF, 0xFF, 0));
    // Counts are 1 from the developers and 2 from the users; the total impact of 0.180 is on red,
    // and the testers' 0.0 on row 3 is on green.
    QCOMPARE(blocks[0][6].Text(), QStringLiteral("System Total 1 2 0 0 0 3 0.180 "));
    QCOMPARE(background(blocks[0][6], 7), QColor(0xFF, 0, 0));
    QCOMPARE(background(blocks[0][3], 7), QColor(0x80, 0xFF, 0x80));
}

void TestStatisticLayouts::projectLines()
{
    QTemporaryDir dir;
    // One project, with dates as day/month/year and then 3 persons, effort 12, elapsed time 5 and
    // costs 9000.
    fileRun(TStatisticMode::TimeSheets, dir.path(), QStringLiteral("Org"),
            projectResult(QStringLiteral("Prod"), QStringLiteral("Org"), QStringLiteral("1.0"),
                          {{QStringLiteral("Alpha"), QStringLiteral("Dev"), QStringLiteral("01/02/2010"),
                            QStringLiteral("30/06/2010"), 3, 12, 5, 9000, true}}));
    TQRfrm_ProjectStatistic layout;
    FillLayout(layout, TStatistics(names(dir.path()), nullptr).ProjectStatistic());
    QCOMPARE(layout.HeaderRows()[0].Text(), QStringLiteral("Project name Type Persons Effort Unit Time Unit Costs Currency"));
    const QList<TReportBlock> blocks = layout.Blocks();
    QCOMPARE(blocks[0][0].Text(), QStringLiteral("Alpha Dev 3 12 Months 5 Months 9000 EUR"));
    // The product total has no type, so its empty cell leaves two blanks after the name; the units
    // come out as Months and EUR.
    QCOMPARE(blocks[1][0].Text(), QStringLiteral("Product Total  3 12 Months 5 Months 9000 EUR"));
}

void TestStatisticLayouts::defectStatisticPdf()
{
    QTemporaryDir dir;
    twoDefectSystems(dir.path());
    TQRfrm_DefectStatistic layout;
    FillLayout(layout, TStatistics(names(dir.path()), nullptr).DefectStatistic());
    const QString pdf = dir.filePath(QStringLiteral("stat.pdf"));
    layout.ExportPdf(pdf);
    // The whole document is read back, all pages.
    const QString text = pdfText(pdf);
    // The text extraction closes up the title's spaced letters.
    QVERIFY2(QString(text).remove(QRegularExpression(QStringLiteral("\\s"))).contains(QLatin1String("PelmarDefectStatisticReport")),
             qPrintable(text));
    QVERIFY(text.contains(QLatin1String("Product name: Prod")));
    QVERIFY(text.contains(QLatin1String("Version 1.0")));
    QVERIFY(text.contains(QLatin1String("Page: 1")));
    QVERIFY(text.contains(QLatin1String("Product total:")));
    // One System Total line per block: SysA, SysB and the product total.
    QCOMPARE(text.count(QLatin1String("System Total")), 3);
    // The pattern allows any run of blanks, since -layout pads the columns.
    QVERIFY(text.contains(QRegularExpression(QStringLiteral("Developers\\s+0\\s+1\\s+0\\s+0\\s+2\\s+3\\s+4\\s+0\\.80"))));
}

void TestStatisticLayouts::hardCopyPages()
{
    TQRfrm_HardCopy report;
    report.Font = TQRfrm_HardCopy::DefaultFont();
    // A line that starts with / opens a new page and is not printed itself: /1 opens the first
    // page and /next the second.
    report.Lines = {QStringLiteral("/1"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four"),
                    QStringLiteral("/next"), QStringLiteral("six"), QStringLiteral("seven")};
    // With the limit at 100, only the two markers split the lines, which gives two pages.
    QCOMPARE(report.Pages(100), (QList<QStringList>{{QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")},
                                                    {QStringLiteral("six"), QStringLiteral("seven")}}));
    // A full page goes on to the next one.
    QCOMPARE(report.Pages(2).size(), 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("hard.pdf"));
    report.ExportPdf(pdf);
    // pdfText is called once per page so that each page's text can be checked on its own.
    const QString first = pdfText(pdf, 1, 1), second = pdfText(pdf, 2, 2);
    QVERIFY(first.contains(QLatin1String("four")));
    QVERIFY(!first.contains(QLatin1String("six")));
    QVERIFY(second.contains(QLatin1String("seven")));
    // No marker reaches the printed text.
    QVERIFY(!(first + second).contains(u'/'));
    // Printed even without lines: one empty page.
    report.Lines.clear();
    QCOMPARE(report.Pages(10).size(), 1);
}

void TestStatisticLayouts::charts()
{
    QTemporaryDir dir;
    twoDefectSystems(dir.path());
    const TStatistics statistics(names(dir.path()), nullptr);
    // The chart functions hand back new charts, and unique_ptr deletes them when the test ends.
    std::unique_ptr<QChart> severity(DefectSeverityChart(statistics.DefectStatistic()));
    auto *bars = qobject_cast<QAbstractBarSeries *>(severity->series().first());
    QCOMPARE(bars->count(), 5);   // Fatal to Unknown
    QCOMPARE(bars->barSets()[0]->label(), QStringLiteral("Fatal"));
    QCOMPARE(bars->barSets()[0]->count(), 2);   // two systems, no product total
    QCOMPARE(bars->barSets()[4]->at(0), 2.0);   // SysA's unknown defects
    std::unique_ptr<QChart> weighted(WeightedComponentChart(statistics.DefectRanking()));
    // The weighted chart's first bar set holds one bar per component, Kernel 8, Shell 6 and Io 5,
    // with no product total.
    auto *set = qobject_cast<QAbstractBarSeries *>(weighted->series().first())->barSets().first();
    QCOMPARE(set->count(), 3);
    QCOMPARE(set->at(0), 8.0);
}

void TestStatisticLayouts::printCaption_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("preview");
    QTest::addColumn<QString>("expected");
    // Print and Preview swap in both directions; the Select printer row keeps its text, since, as
    // the row name says, print is not followed by a blank there.
    QTest::newRow("print to preview") << "&Print " << true << "&Preview ";
    QTest::newRow("file") << "Print a file(s)" << true << "Preview a file(s)";
    QTest::newRow("back") << "&Preview " << false << "&Print ";
    QTest::newRow("no blank after") << "Select printer" << true << "Select printer";
}

void TestStatisticLayouts::printCaption()
{
    QFETCH(QString, caption);
    QFETCH(bool, preview);
    QFETCH(QString, expected);
    QCOMPARE(TPrintCommands::PrintCaption(caption, preview), expected);
}

void TestStatisticLayouts::printFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Result.txt"));
    TextFile::writeLines(file, {QStringLiteral("first line"), QStringLiteral("second line")});
    TTestReporter reporter;
    QWidget window;
    TPrintCommands commands(reporter, &window);
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    // Printing to this PDF file keeps the job from reaching a device and lets pdftotext read the
    // output back.
    commands.Printer().setOutputFileName(pdf);
    commands.PrintFile(file);
    QVERIFY(pdfText(pdf).contains(QLatin1String("second line")));

    // With preview first, PrintFile opens a hard-copy preview, titled with the file name and
    // holding the file's two lines.
    commands.PreviewBeforePrinting = true;
    commands.PrintFile(file);
    QVERIFY(commands.LastHardCopyPreview());
    QCOMPARE(commands.LastHardCopyPreview()->windowTitle(), QStringLiteral("Result.txt"));
    QCOMPARE(commands.LastHardCopyPreview()->Report().Lines.size(), 2);

    // A cancelled dialog ends the command.
    reporter.answerFile(QString());
    // The empty answer queued in the reporter plays the cancelled file dialog; the dialog's filter
    // is built from the extension passed last.
    QVERIFY_THROWS_EXCEPTION(EAbort, commands.PrintFileFromDialog(dir.path(), 8, QStringLiteral("DEFI")));
    QCOMPARE(reporter.errors(), QStringList{QStringLiteral("Print cancelled")});
    QCOMPARE(reporter.lastQuestion().text, QStringLiteral("Print a file"));
    QVERIFY(reporter.lastQuestion().filter.contains(QLatin1String("*.DEFI")));
    // A file that is gone ends it with the file error.
    QVERIFY_THROWS_EXCEPTION(EFileError, commands.PrintFile(dir.filePath(QStringLiteral("gone.txt"))));
}

void TestStatisticLayouts::statisticPreview()
{
    QTemporaryDir dir;
    twoDefectSystems(dir.path());
    TTestReporter reporter;
    QWidget window;
    TPrintCommands commands(reporter, &window);
    // The statistic is built from the two systems' archive and shown in a preview titled with the
    // report's title, with the chart beside it.
    TStatisticPreview *preview = commands.ShowStatistic(TStatisticKind::DefectStatistic, names(dir.path()));
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), QStringLiteral("Defect_Statistic_Report_Prod_V1_0"));
    QVERIFY(preview->findChild<QWidget *>(QStringLiteral("StatisticChart")));
    QCOMPARE(preview->Chart()->title(), QStringLiteral("Defects by severity per system"));
    // Nothing was asked of the user on the way.
    QVERIFY(reporter.asked().isEmpty());
    preview->close();
}

void TestStatisticLayouts::emptyArchiveShowsNoPreview()
{
    QTemporaryDir dir;
    TTestReporter reporter;
    QWidget window;
    TPrintCommands commands(reporter, &window);
    // The empty temporary directory holds no project reports: the status bar gets the error, the
    // dialog reports the abort, and ShowStatistic returns null.
    QVERIFY(!commands.ShowStatistic(TStatisticKind::ProjectStatistic, names(dir.path())));
    QCOMPARE(reporter.errors(), QStringList{QStringLiteral("No project report files found in output directory")});
    QCOMPARE(reporter.lastQuestion().text, QStringLiteral("XML processing error:\r\nOperation aborted"));
    // No preview was created under the window.
    QVERIFY(!window.findChild<TStatisticPreview *>());
}

// QTEST_MAIN creates a QApplication, which the preview windows, charts and printing here use.
QTEST_MAIN(TestStatisticLayouts)
#include "tst_statisticlayouts.moc"
