/*
 * Drives the defi viewer frame TFrameDefi through its child widgets, found by object name, to
 * check what a user sees after opening an analyser report. TDefiJob writes the report under
 * out/Defis/BATCH/ORDBATCH and a numbered source under src/BATCH/ORDBATCH. Its open() hooks an
 * optional TTestReporter in as the status bar, sets the job and then loads the report. The cases
 * pick tree nodes reached by caption paths through node(). They then read back the loaded source,
 * the selected text, the extra selections, the marked ranges and the messages the reporter
 * collected.
 */
#include "DefiFrame.h"

#include "TestFiles.h"
#include "core/TestReporter.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTreeView>
#include <QtTest>

namespace {

// An output directory with one report and the job's source tree beside it.
struct TDefiJob
{
    // Declared first because member initialisers run in declaration order, and every path below is
    // taken from this directory.
    QTemporaryDir dir;
    QString output = dir.filePath(QStringLiteral("out"));
    QString root = dir.filePath(QStringLiteral("src"));
    // The report sits at Defis/<component>/<module>/, which the frame's caption shows as component
    // BATCH and module ORDBATCH.
    QString report = output + QStringLiteral("/Defis/BATCH/ORDBATCH/ORDBATCH.def");
    // The source lies under the root at component/module, where the lookup is expected to find it.
    QString source = root + QStringLiteral("/BATCH/ORDBATCH/ORDBATCH.cbl");

    explicit TDefiJob(const QByteArray &reportBytes, int sourceLines = 80)
    {
        writeBytes(report, reportBytes);
        QByteArray text;
        for (int i = 1; i <= sourceLines; ++i)
            text += QByteArray::number(i).rightJustified(6, '0') + " SOURCE LINE\r\n";
        writeBytes(source, text);
    }
    // The lookup is rooted at src with language code COB; its last two members are left empty.
    TDefiSourceLookup lookup() const { return {root, QStringLiteral("COB"), {}, {}}; }
    // The report on the frame, messages to the reporter.
    void open(TFrameDefi &frame, TTestReporter *reporter = nullptr, bool duplicatesAreErrors = false) const
    {
        // Assigned before loading, so messages raised while loading reach the reporter; nullptr
        // leaves the frame without one.
        frame.StatusBar = reporter;
        frame.SetJob(output, lookup(), duplicatesAreErrors);
        frame.LoadFile(report);
    }
};

QByteArray analyserReport()
{
    return "+------------------------------------------------------------------------------+\r\n"
           "|   SOURCE: ORDBATCH\\ORDBATCH.cbl                               PAGE: 1        |\r\n"
           "+------------------------------------------------------------------------------+\r\n"
           "| DEFI | R001 GO TO statement used                                             |\r\n"
           "|      |   ORDBATCH: GO TO 2000-EXIT\r\n"
           "|    49 | 004900          AT END GO TO 2000-EXIT\r\n"
           "| WARN | R007 Hard-coded literal in a comparison                               |\r\n"
           "|    71 | 007100         WHEN 4\r\n"
           "|    72 | 007200         WHEN 5\r\n"
           "| PROB | R002 Missing file status                                              |\r\n"
           "|    80 | 008000     STOP RUN.\r\n"
           "+------------------------------------------------------------------------------+\r\n"
           "|   Number of major Rule Violations =        1 |\r\n"
           "|   Number of medium Rule Violations =       1 |\r\n"
           "|   Number of minor Rule Violations =        1 |\r\n"
           "|   Number of programs =                     1 |\r\n"
           "|   Number of source lines =                80 |\r\n"
           "|   Number of statements =                  27 |\r\n"
           "|   Number of paragraphs =                   7 |\r\n"
           "|   Cyclomatic complexity =                  8 |\r\n"
           "|   Degree of conformity =               0.251 |\r\n"
           "|   Program quality =                    0.496 |\r\n"
           "+------------------------------------------------------------------------------+\r\n";
}

// The node reached by the captions from the top, or an invalid index.
QModelIndex node(QTreeView *tree, const QStringList &captions)
{
    // Walks one level per caption, starting at the invisible root. At each level the last row with
    // a matching caption wins, and a caption with no match ends the walk with an invalid index.
    QModelIndex at;
    for (const QString &caption : captions) {
        QModelIndex next;
        for (int row = 0; row < tree->model()->rowCount(at); ++row)
            if (tree->model()->index(row, 0, at).data().toString() == caption)
                next = tree->model()->index(row, 0, at);
        if (!next.isValid())
            return QModelIndex();
        at = next;
    }
    return at;
}

QString selectedText(QPlainTextEdit *edit)
{
    // QTextCursor reports line breaks inside a selection as U+2029; they are turned into \n so
    // results compare with plain strings.
    return edit->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

} // namespace

class TestDefiFrame : public QObject
{
    Q_OBJECT
private slots:
    void showsViolation();
    void marksStay();
    void sortOrders_data();
    void sortOrders();
    void sourceGone();
    void noStatistics_data();
    void noStatistics();
    void duplicateSources();
    void closeButton();
};

void TestDefiFrame::showsViolation()
{
    TDefiJob job(analyserReport());
    TTestReporter reporter;
    TFrameDefi frame;
    frame.resize(900, 600);
    frame.show();
    job.open(frame, &reporter);
    auto *label = frame.findChild<QLabel *>(QStringLiteral("Label1"));
    auto *tree = frame.findChild<QTreeView *>(QStringLiteral("TreeView1"));
    auto *view = frame.findChild<QPlainTextEdit *>(QStringLiteral("RichEditSourceView"));
    auto *counters = frame.findChild<QLabel *>(QStringLiteral("LabelCounters"));
    QVERIFY(label && tree && view && counters);
    // Right after loading, the caption names the report file and the source view stays empty until
    // a node is picked.
    QCOMPARE(label->text(), QStringLiteral("Component: BATCH Module: ORDBATCH Source: ORDBATCH.def"));
    QCOMPARE(view->toPlainText(), QString());

    // The path runs source, level group, rule and then the range caption "71-72".
    const QModelIndex range = node(tree, {QStringLiteral("ORDBATCH.cbl"), QStringLiteral("Warnings"),
                                          QStringLiteral("R007 Hard-coded literal in a comparison"), QStringLiteral("71-72")});
    QVERIFY(range.isValid());
    tree->setCurrentIndex(range);
    // Picking a range loads the source found under the job root and switches the caption to that
    // source's name.
    QCOMPARE(frame.ShownSourceFile(), job.source);
    QCOMPARE(label->text(), QStringLiteral("Component: BATCH Module: ORDBATCH Source: ORDBATCH.cbl"));
    // The counters label shows the statistics lines joined by \n.
    QVERIFY(counters->text().startsWith(QStringLiteral("Number of major Rule Violations =        1\n")));
    // Both listed lines, 71 and 72, are selected whole.
    QCOMPARE(selectedText(view), QStringLiteral("000071 SOURCE LINE\n000072 SOURCE LINE"));
    // A single red extra selection marks the range.
    QCOMPARE(view->extraSelections().size(), 1);
    QCOMPARE(view->extraSelections()[0].format.foreground().color(), QColor(Qt::red));

    // The caret's line on the bar.
    view->moveCursor(QTextCursor::Start);
    // Moving the caret reports its line to the bar; the 80 lines each end in CRLF, so the document
    // has 81 blocks and the last one is empty.
    QCOMPARE(reporter.texts(TTestReporter::TMessage::Info).last(), QStringLiteral("Line 1 of 81 in %1 ").arg(job.source));

    // The top source node puts the caret at the start and marks nothing.
    tree->setCurrentIndex(node(tree, {QStringLiteral("ORDBATCH.cbl")}));
    QCOMPARE(view->textCursor().position(), 0);
    QCOMPARE(selectedText(view), QString());
    // The range marked earlier is still counted.
    QCOMPARE(frame.MarkedRanges().size(), 1);
}

void TestDefiFrame::marksStay()
{
    // A second violation of the shown source does not reload it; the first
    // mark stays, and a violation on the last line is marked too.
    TDefiJob job(analyserReport());
    TFrameDefi frame;
    job.open(frame);
    auto *tree = frame.findChild<QTreeView *>(QStringLiteral("TreeView1"));
    auto *view = frame.findChild<QPlainTextEdit *>(QStringLiteral("RichEditSourceView"));
    tree->setCurrentIndex(node(tree, {QStringLiteral("ORDBATCH.cbl"), QStringLiteral("Defi's"),
                                      QStringLiteral("R001 GO TO statement used"), QStringLiteral("49")}));
    // The document's revision changes on any edit, so an unchanged revision after the second pick
    // shows the text was not reloaded.
    const QTextDocument *shown = view->document();
    const int revision = shown->revision();
    tree->setCurrentIndex(node(tree, {QStringLiteral("ORDBATCH.cbl"), QStringLiteral("Problems"),
                                      QStringLiteral("R002 Missing file status"), QStringLiteral("80")}));
    QCOMPARE(view->document()->revision(), revision);
    // Ranges are (first, last) line pairs, kept in the order they were marked.
    QCOMPARE(frame.MarkedRanges(), (QList<QPair<int, int>>{{49, 49}, {80, 80}}));
    QCOMPARE(view->extraSelections().size(), 2);
    QCOMPARE(selectedText(view), QStringLiteral("000080 SOURCE LINE"));
}

void TestDefiFrame::sortOrders_data()
{
    // top holds the first-level captions expected for each order, and path leads down to one range
    // node.
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("top");
    QTest::addColumn<QStringList>("path");   // to a range node
    QTest::addRow("source") << int(TDefiSortOrder::BySource) << QStringList{QStringLiteral("ORDBATCH.cbl")}
                            << QStringList{QStringLiteral("ORDBATCH.cbl"), QStringLiteral("Problems"),
                                           QStringLiteral("R002 Missing file status"), QStringLiteral("80")};
    // By level, problems come first, then defi's, then warnings.
    QTest::addRow("level") << int(TDefiSortOrder::ByLevel)
                           << QStringList{QStringLiteral("Problems"), QStringLiteral("Defi's"), QStringLiteral("Warnings")}
                           << QStringList{QStringLiteral("Defi's"), QStringLiteral("R001 GO TO statement used"),
                                          QStringLiteral("ORDBATCH.cbl"), QStringLiteral("49")};
    // By rule name, the rules are in name order and the source sits below the rule.
    QTest::addRow("rule") << int(TDefiSortOrder::ByRuleName)
                          << QStringList{QStringLiteral("R001 GO TO statement used"), QStringLiteral("R002 Missing file status"),
                                         QStringLiteral("R007 Hard-coded literal in a comparison")}
                          << QStringList{QStringLiteral("R007 Hard-coded literal in a comparison"),
                                         QStringLiteral("ORDBATCH.cbl"), QStringLiteral("71-72")};
}

void TestDefiFrame::sortOrders()
{
    QFETCH(int, order);
    QFETCH(QStringList, top);
    QFETCH(QStringList, path);
    TDefiJob job(analyserReport());
    TFrameDefi frame;
    job.open(frame);
    // The captions are read only after SortBy, so they reflect the chosen order.
    frame.SortBy(TDefiSortOrder(order));
    auto *tree = frame.findChild<QTreeView *>(QStringLiteral("TreeView1"));
    QStringList captions;
    for (int row = 0; row < tree->model()->rowCount(); ++row)
        captions << tree->model()->index(row, 0).data().toString();
    QCOMPARE(captions, top);
    const QModelIndex range = node(tree, path);
    QVERIFY(range.isValid());
    tree->setCurrentIndex(range);
    // Whatever the order, picking a range loads the source, marks one range and selects text.
    QCOMPARE(frame.MarkedRanges().size(), 1);
    QVERIFY(!frame.findChild<QPlainTextEdit *>(QStringLiteral("RichEditSourceView"))->textCursor().selectedText().isEmpty());
}

void TestDefiFrame::sourceGone()
{
    TDefiJob job(analyserReport());
    // The source is removed before opening, so the lookup cannot find it.
    QVERIFY(QFile::remove(job.source));
    TTestReporter reporter;
    TFrameDefi frame;
    job.open(frame, &reporter);
    auto *tree = frame.findChild<QTreeView *>(QStringLiteral("TreeView1"));
    const QModelIndex range = node(tree, {QStringLiteral("ORDBATCH.cbl"), QStringLiteral("Defi's"),
                                          QStringLiteral("R001 GO TO statement used"), QStringLiteral("49")});
    tree->setCurrentIndex(range);
    // The error names the path that was tried: the root, then module and file, without the
    // component folder.
    QCOMPARE(reporter.errors(), QStringList{QStringLiteral("Source file %1/ORDBATCH/ORDBATCH.cbl is not available").arg(job.root)});
    // The failed pick clears the current node, leaves the view empty and marks nothing.
    QVERIFY(!tree->currentIndex().isValid());
    QCOMPARE(frame.findChild<QPlainTextEdit *>(QStringLiteral("RichEditSourceView"))->toPlainText(), QString());
    QVERIFY(frame.MarkedRanges().isEmpty());
}

void TestDefiFrame::noStatistics_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // rows is the expected number of top-level nodes; only the cut-off listing yields a source.
    QTest::addColumn<int>("rows");
    QTest::addRow("empty") << QByteArray() << 0;
    // The explicit length 12 keeps the embedded zero bytes that would otherwise end the C string.
    QTest::addRow("binary") << QByteArray("\x00\x01\xff\xfe|\x00   \r\n\x00\x00", 12) << 0;
    // A file in the metrics layout has no framed listing lines to read.
    QTest::addRow("metrics layout") << QByteArray("COBReDoc metrics of X\r\nLOC  Lines of code = >   80\r\n") << 0;
    QTest::addRow("listing cut off") << QByteArray("|   SOURCE: ORDBATCH\\ORDBATCH.cbl |\r\n| DEFI | R1 |\r\n|    12 | x\r\n") << 1;
}

void TestDefiFrame::noStatistics()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, rows);
    TDefiJob job(bytes);
    TTestReporter reporter;
    TFrameDefi frame;
    job.open(frame, &reporter);
    auto *tree = frame.findChild<QTreeView *>(QStringLiteral("TreeView1"));
    auto *counters = frame.findChild<QLabel *>(QStringLiteral("LabelCounters"));
    QCOMPARE(tree->model()->rowCount(), rows);
    if (rows) {
        tree->setCurrentIndex(node(tree, {QStringLiteral("ORDBATCH.cbl"), QStringLiteral("Defi's"), QStringLiteral("R1"),
                                          QStringLiteral("12")}));
        QCOMPARE(frame.MarkedRanges().size(), 1);
    }
    // No row has a statistics block, so the label shows the fixed no-statistics text.
    QCOMPARE(counters->text(), TFrameDefi::NoStatisticsText());
    // The same single warning is expected for every row, empty input included.
    QCOMPARE(reporter.warnings(),
             QStringList{QStringLiteral("Probably embedded binary zeros can be found in a source program literal")});
}

// Languages whose sources must be unique name a repeated source and go on.
void TestDefiFrame::duplicateSources()
{
    const QByteArray once = analyserReport();
    // The same page twice names ORDBATCH.cbl twice.
    TDefiJob job(once + once);
    TTestReporter reporter;
    TFrameDefi frame;
    // Passing true makes duplicate source names count as errors.
    job.open(frame, &reporter, true);
    QCOMPARE(reporter.errors(), QStringList{QStringLiteral("Duplicate source names! - ORDBATCH.cbl")});
    // Loading goes on after the error: all six violations are kept, under a single source name.
    QCOMPARE(frame.Report().Descriptors().size(), 6);
    QCOMPARE(frame.Report().SourceNames().size(), 1);
}

void TestDefiFrame::closeButton()
{
    TFrameDefi frame;
    // The spy counts emissions of the base-class signal, which one click on the close button must
    // trigger exactly once.
    QSignalSpy closing(&frame, &TFrameViewerBase::CloseRequested);
    frame.findChild<QPushButton *>(QStringLiteral("BitBtnClose"))->click();
    QCOMPARE(closing.count(), 1);
}

// QTEST_MAIN creates a full application object because the frame is a widget.
QTEST_MAIN(TestDefiFrame)
#include "tst_defiframe.moc"
