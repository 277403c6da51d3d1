// The compound metrics dialog offscreen: the filed summaries listed and
// checked, the list actions, a drop, and the summary written with each
// system's figures beside the compound column.

#include "CompoundFixture.h"
#include "CompoundMetrics.h"
#include "XMLTable.h"
#include "core/TestReporter.h"

#include <QAction>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace CompoundFixture;

class TestCompoundDialog : public QObject
{
    Q_OBJECT

private slots:
    void listsSumsAndShowsSystems();
    void tableReportLines();
};

void TestCompoundDialog::listsSumsAndShowsSystems()
{
    QTemporaryDir dir;
    TFigures batch, online, other;
    online.system = QStringLiteral("Online");
    online.stmts = 3000;
    online.complexity = QStringLiteral("0.6");
    other.product = QStringLiteral("Other");
    other.system = QStringLiteral("Else");
    write(dir.filePath("Dravik/Batch.xml"), summary(batch));
    write(dir.filePath("Dravik/Online.xml"), summary(online));
    const QString dropped = write(dir.filePath("more/else.xml"), summary(other));

    TTestReporter reporter;
    // The dialog is built for product Prod over the temporary folder and reports through the test
    // reporter. Fill lists the summaries filed there.
    TfrmCompoundMetrics dialog(QStringLiteral("Prod"), dir.path(), QStringLiteral("Sys"), reporter);
    dialog.Fill();
    QTreeWidget *list = dialog.findChild<QTreeWidget *>("CBImportFiles");
    // Only the two filed summaries are listed; the other product's file lies in a different
    // subfolder.
    QCOMPARE(list->topLevelItemCount(), 2);
    QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("Online"));
    // Column 3 shows the path below the common root, after a " ... " prefix.
    QCOMPARE(list->topLevelItem(1)->text(3), QStringLiteral(" ... Dravik/Online.xml"));
    // Both files share one subfolder, so the shown common root is its parent, the temporary
    // folder, with a trailing slash.
    QCOMPARE(dialog.findChild<QLabel *>("LabelCommonRoot")->text(), QDir(dir.path()).absolutePath() + u'/');

    // A dropped file of another product comes unchecked.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    // The drag must be accepted before the drop is sent.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &drop);
    QCOMPARE(list->topLevelItemCount(), 3);
    // The dropped file sorts first (Other comes before Prod). It is left unchecked because its
    // product differs from the dialog's.
    QCOMPARE(list->topLevelItem(0)->checkState(0), Qt::Unchecked);

    dialog.findChild<QAction *>("ActUnselectAll")->trigger();
    QCOMPARE(dialog.List().CheckedCount(), 0);
    // Reversing a list with nothing checked checks all three entries.
    dialog.findChild<QAction *>("ActImportReverseSelection")->trigger();
    QCOMPARE(dialog.List().CheckedCount(), 3);
    list->topLevelItem(0)->setCheckState(0, Qt::Unchecked);  // as a click does
    QCOMPARE(dialog.List().CheckedCount(), 2);

    // Showing the summary writes the compound file and fills both the summary text and the systems
    // table.
    dialog.findChild<QAction *>("ActShowSummary")->trigger();
    const QString file = dir.filePath("Prod_Compound_Metrics.xml");
    QVERIFY(QFile::exists(file));
    QVERIFY(dialog.findChild<QPlainTextEdit *>("MemoSummary")->toPlainText().contains(QLatin1String(">0.50</Program_Complexity>")));
    QTableWidget *table = dialog.findChild<QTableWidget *>("TableSystems");
    // The two checked systems get one column each, plus the compound column. Row 3 holds
    // statements and row 5 complexity.
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Compound"));
    QCOMPARE(table->verticalHeaderItem(3)->text(), QStringLiteral("Statements"));
    QCOMPARE(table->item(3, 0)->text(), QStringLiteral("1000"));
    QCOMPARE(table->item(3, 2)->text(), QStringLiteral("4000"));
    QCOMPARE(table->item(5, 1)->text(), QStringLiteral("0.60"));
    QCOMPARE(table->item(5, 2)->text(), QStringLiteral("0.50"));

    // Save: cancelled ends the command with its message.
    reporter.answerFile(QString());
    // The reporter answers the file question with an empty name, which the dialog treats as a
    // cancel.
    dialog.findChild<QAction *>("ActSaveToXML")->trigger();
    QCOMPARE(reporter.texts(TTestReporter::TMessage::Error).last(), QStringLiteral("Save cancelled"));
}

void TestCompoundDialog::tableReportLines()
{
    // Headings spread their letters; an unknown "#" marker prints nothing and is no row.
    TQRfrm_XMLTable report;
    // Each line is a caption and a value separated by a tab. A value starting with # marks a
    // heading kind instead of a figure.
    report.Lines = {"SIZE\t#mainfejlec", "Points\t 12", "Sub\t#subfejlec", "Odd\t#other", "Lines\t 7"};
    const QList<TReportBlock> blocks = report.Blocks();
    // The sub heading starts the second block. The line with the unknown marker is dropped, so
    // each block holds one heading and one row.
    QCOMPARE(blocks.size(), 2);
    QCOMPARE(blocks[0].size(), 2);
    QCOMPARE(blocks[0][0].Text(), QStringLiteral("S  I  Z  E  "));
    // A main heading carries a rule below it; the sub heading in the second block does not.
    QVERIFY(blocks[0][0].RuleBelow);
    QCOMPARE(blocks[0][1].Text(), QStringLiteral("Points 12"));
    QCOMPARE(blocks[1].size(), 2);
    QVERIFY(!blocks[1][0].RuleBelow);
    QCOMPARE(blocks[1][1].Text(), QStringLiteral("Lines 7"));
    // RowCount counts only value rows, not headings or dropped lines.
    QCOMPARE(report.RowCount(), 2);
}

QTEST_MAIN(TestCompoundDialog)
#include "tst_compounddialog.moc"
