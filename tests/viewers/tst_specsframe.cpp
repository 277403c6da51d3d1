/*
 * Tests the spec-listing viewers that TViewerCommands::OpenSpecListing opens as tabs. Each test
 * builds a fresh TSpecsJobDir, with listings under an "out" tree and sources under a "src" tree.
 * The commands read the output folder, language code and job through lambdas bound to that
 * fixture, so a test sets the language and writes its listing files before opening one. The checks
 * cover which frame class each language gets, refusals for paths outside the project or missing,
 * tree navigation into source and listing text, the reload question, module-spec references and
 * requirement-object lookup.
 */
#include "SpecsFrame.h"
#include "SpecsFrameGer.h"
#include "SpecsFrameObj.h"
#include "SimpleViewerFrame.h"
#include "ViewerCommands.h"
#include "ViewerPages.h"

#include "Errors.h"
#include "TestFiles.h"
#include "core/TestReporter.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTreeView>
#include <QtTest>

namespace {

// Separator of 70 dashes, put between the items of an entry's content.
const QString kSep(70, u'-');
// Frame line of a plus and 76 dashes that closes the type box and the table header of each entry.
const QString kTopFrame = u'+' + QString(76, u'-');

// Joins the lines with CRLF, ends the last one with CRLF too and encodes the result as Latin-1 for
// writing; for example {"a","b"} gives the bytes "a\r\nb\r\n".
QByteArray crlf(const QStringList &lines)
{
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// Builds one entry of a procedural listing for ORDBATCH.cbl: the banner, the "Programs" line, the
// type line, a boxed comment and the framed table header, then the given content. The type text,
// spacing included, is what the tree later shows as the entry's caption.
QStringList entry(const char *type, const QStringList &content)
{
    return QStringList{QStringLiteral("/ Post Documentation of Program: ORDBATCH\\ORDBATCH.cbl   Date: 2026-12-13"),
                       QStringLiteral("  Programs ORDBATCH in ORDBATCH\\ORDBATCH.cbl"),
                       QStringLiteral("| %1  ORDBATCH.cbl").arg(QLatin1String(type)), QStringLiteral("| The comment |"), kTopFrame,
                       QStringLiteral("|  Line    Kind     Name"), kTopFrame}
           + content;
}

// An output directory with listings, and the job's sources beside it.
struct TSpecsJobDir
{
    // Deleted with the fixture, taking both trees with it.
    QTemporaryDir dir;
    QString output = dir.filePath(QStringLiteral("out"));
    QString root = dir.filePath(QStringLiteral("src"));
    // Holds the listings of component BATCH and module ORDBATCH; the frame's description label is
    // checked against this part of the path.
    QString specs = output + QStringLiteral("/Specs/BATCH/ORDBATCH/");
    QWidget window;
    // Members are built in declaration order, so window exists before tabs, and tabs and reporter
    // exist before the pages and commands that take them.
    QTabWidget *tabs = new QTabWidget(&window);
    TTestReporter reporter;
    TViewerPages pages{tabs, reporter};
    TViewerCommands commands{pages, reporter, &window};
    // Read by the LanguageCode and SpecsJob lambdas at each call, so a test may change it after
    // construction but before opening a listing.
    QString language = QStringLiteral("COB");

    TSpecsJobDir()
    {
        QByteArray text;
        for (int i = 1; i <= 80; ++i)
            text += QByteArray::number(i).rightJustified(6, '0') + " SOURCE LINE dao.save(x);\r\n";
        writeBytes(root + QStringLiteral("/BATCH/ORDBATCH/ORDBATCH.cbl"), text);
        writeBytes(root + QStringLiteral("/BATCH/ORDBATCH/OrderService.java"), text);
        commands.OutputDirectory = [this] { return output; };
        commands.LanguageCode = [this] { return language; };
        commands.SpecsJob = [this] {
            TSpecsJob job;
            job.Sources.CommonRoot = root;
            job.Sources.LanguageCode = language;
            return job;
        };
    }
    void procedural()
    {
        writeBytes(specs + QStringLiteral("ORDBATCH.inf"),
                   crlf(entry("Interface  Structure", {kSep, QStringLiteral("    12  ORDBATCH       Entry ORDBATCH")})));
        writeBytes(specs + QStringLiteral("ORDBATCH.prc"),
                   crlf(entry("Procedural Structure", {kSep, QStringLiteral("    20    PARAGRAPH MAIN-LOOP"), kSep,
                                                       QStringLiteral("   999    PARAGRAPH BEYOND")})));
    }
};

// Walks down from the root, taking at each level the column-0 row whose text equals the next
// caption; among equal captions the last one wins. It returns an invalid index as soon as a
// caption is missing, which lets tests check that a node doesn't exist yet.
QModelIndex node(QTreeView *tree, const QStringList &captions)
{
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

// Making the index current with ClearAndSelect is what the frames react to, and the checks after
// each call read the state this leaves. A failing QVERIFY here leaves only this helper.
void choose(QTreeView *tree, const QModelIndex &index)
{
    QVERIFY(index.isValid());
    tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

int caretLine(QPlainTextEdit *edit)
{
    // The selected line, its line break included.
    return edit->document()->findBlock(edit->textCursor().selectionStart()).blockNumber() + 1;
}

// Cuts or left-pads the text to 118 columns between two bars, giving a 120-character box line.
QString boxed(const QString &t)
{
    return QStringLiteral("|%1|").arg(t.left(118), -118);
}

QStringList moduleSpec()
{
    const QString frame = SpecsObj::FrameLine();
    const auto section = [&frame](const char *title) {
        return QStringList{frame, boxed(QStringLiteral("        ") + QLatin1String(title)), frame};
    };
    // Inner frame that opens each section's item list.
    const QString shortFrame = QStringLiteral("|      :+") + QString(60, u'-');
    QStringList r{QStringLiteral("/ spec"), frame, boxed(QStringLiteral("          O S T R I N   M O D U L E   S P E C I F I C A T I O N"))};
    r << boxed(QString()) << boxed(QStringLiteral("   LANGUAGE: Java 1")) << boxed(QStringLiteral("   PACKAGE: p"))
      << boxed(QStringLiteral("   DATE: d")) << boxed(QStringLiteral("   LINES: 80")) << boxed(QStringLiteral("   SOURCE NAME: OrderService.java"));
    r << section("METHODS/PROCEDURES") << shortFrame << QStringLiteral("| 00010: OrderService.run()")
      << QStringLiteral("| 00010: lines 10-20");
    r << section("FUNCTION REFERENCES") << shortFrame << QStringLiteral("| 00010: OrderService.run()")
      << QStringLiteral("| 00014: dao.save") << QStringLiteral("| 00015: missing.call");
    r << frame;
    return r;
}

} // namespace

class TestSpecsFrame : public QObject
{
    Q_OBJECT
private slots:
    void viewerByLanguage_data();
    void viewerByLanguage();
    void refusals_data();
    void refusals();
    void proceduralNavigation();
    void reloadQuestion();
    void objectReferences();
    void requirementLookup();
};

void TestSpecsFrame::viewerByLanguage_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("className");
    // Each row pairs a language code with the frame class OpenSpecListing must create; the SQL
    // code gets the simple viewer.
    QTest::newRow("COB") << QStringLiteral("COB") << QStringLiteral("TFrameSpecs");
    QTest::newRow("Java") << QStringLiteral("JAV1") << QStringLiteral("TFrameSpecsObj");
    QTest::newRow("GER") << QStringLiteral("GER") << QStringLiteral("TFrameSpecsGer");
    QTest::newRow("SQL") << QStringLiteral("SQL") << QStringLiteral("TFrameSimpleViewer");
}

// The same procedural listing is opened whatever the language, so only job.language decides the
// class. The shared object name is not checked for the simple viewer.
void TestSpecsFrame::viewerByLanguage()
{
    QFETCH(QString, language);
    QFETCH(QString, className);
    TSpecsJobDir job;
    job.language = language;
    job.procedural();
    TFrameViewerBase *frame = job.commands.OpenSpecListing(job.specs + QStringLiteral("ORDBATCH.prc"));
    QVERIFY(frame);
    QCOMPARE(QString::fromLatin1(frame->metaObject()->className()), className);
    if (className != QLatin1String("TFrameSimpleViewer"))
        QCOMPARE(frame->objectName(), QStringLiteral("tsv0FrameSpecs"));
}

void TestSpecsFrame::refusals_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("message");
    // One path under the output folder but outside Specs, and one under Specs that has no file.
    QTest::newRow("outside") << QStringLiteral("/Defis/X.prc") << QStringLiteral("doesn't belong to the current project");
    QTest::newRow("missing") << QStringLiteral("/Specs/NONE.prc") << QStringLiteral("doesn't exist");
}

// Opening must throw EAbort, leave the reporter's last message ending with the expected text and
// add no tab.
void TestSpecsFrame::refusals()
{
    QFETCH(QString, relative);
    QFETCH(QString, message);
    TSpecsJobDir job;
    bool aborted = false;
    try {
        job.commands.OpenSpecListing(job.output + relative);
    } catch (const EAbort &) {
        aborted = true;
    }
    QVERIFY(aborted);
    QVERIFY(job.reporter.LastMessage().endsWith(message));
    QCOMPARE(job.tabs->count(), 0);
}

void TestSpecsFrame::proceduralNavigation()
{
    TSpecsJobDir job;
    job.procedural();
    auto *frame = qobject_cast<TFrameSpecs *>(job.commands.OpenSpecListing(job.specs + QStringLiteral("ORDBATCH.prc")));
    QVERIFY(frame);
    // Component and module come from the folders under Specs, and the source from the file name.
    QCOMPARE(frame->LabelDescr->text(), QStringLiteral("Component: BATCH Module: ORDBATCH Source: ORDBATCH.prc"));
    // Native parts joined: both list types under the one program.
    QVERIFY(node(frame->TreeView1, {"ORDBATCH.cbl", "Interface  Structure"}).isValid());
    const QModelIndex procedural = node(frame->TreeView1, {"ORDBATCH.cbl", "Procedural Structure"});
    choose(frame->TreeView1, procedural);
    // Choosing the type node loads the program's source from the src tree, not from the output
    // tree.
    QVERIFY(frame->ShownSourceFile().endsWith(QLatin1String("src/BATCH/ORDBATCH/ORDBATCH.cbl")));
    QCOMPARE(frame->LabelListType->text(), QStringLiteral("Procedural Structure"));
    QCOMPARE(frame->LabelComment->text(), QStringLiteral("The comment"));
    QVERIFY(frame->LabelHeader->text().startsWith(QString(44, u'-') + u'\n'));
    QVERIFY(frame->MemoSpecs->toPlainText().contains(QLatin1String("MAIN-LOOP")));

    choose(frame->TreeView1, node(frame->TreeView1, {"ORDBATCH.cbl", "Procedural Structure", "Paragraph:Main-loop"}));
    QCOMPARE(caretLine(frame->RichEditSourceView), 20);
    QVERIFY(frame->MemoSpecs->textCursor().selectedText().contains(QLatin1String("MAIN-LOOP")));

    // Another entry of the same program keeps its source.
    choose(frame->TreeView1, node(frame->TreeView1, {"ORDBATCH.cbl", "Interface  Structure"}));
    // SourceLoads stays at one, because switching entries within ORDBATCH.cbl reuses the source
    // already loaded.
    QCOMPARE(frame->SourceLoads(), 1);

    choose(frame->TreeView1, node(frame->TreeView1, {"ORDBATCH.cbl", "Procedural Structure", "Paragraph:Beyond"}));
    // 999 exceeds the 80 source lines, so the frame only reports it.
    QCOMPARE(job.reporter.LastMessage(), QStringLiteral("Line number 999 is too high"));

    // A number chosen in the list view leads to its source line.
    QTextCursor c = frame->MemoSpecs->document()->find(QStringLiteral("20"));
    frame->MemoSpecs->setTextCursor(c);
    frame->ListDoubleClicked();
    QCOMPARE(caretLine(frame->RichEditSourceView), 20);
}

void TestSpecsFrame::reloadQuestion()
{
    TSpecsJobDir job;
    job.procedural();
    job.commands.OpenSpecListing(job.specs + QStringLiteral("ORDBATCH.prc"));
    // answerMessage sets the reply for the next question; No keeps the loaded page, so only one
    // tab remains.
    job.reporter.answerMessage(mbNo);
    // The same name with the other extension counts as the same listing.
    job.commands.OpenSpecListing(job.specs + QStringLiteral("ORDBATCH.inf"));
    QCOMPARE(job.tabs->count(), 1);
    QVERIFY(job.reporter.askedMessages().constLast().text.startsWith(QStringLiteral("Module ")));
    QVERIFY(job.reporter.askedMessages().constLast().text.endsWith(QStringLiteral("ORDBATCH.inf is already loaded. Reload?")));
    // After Yes the listing is loaded again into the single tab, and PageCounter then reports two.
    job.reporter.answerMessage(mbYes);
    job.commands.OpenSpecListing(job.specs + QStringLiteral("ORDBATCH.prc"));
    QCOMPARE(job.tabs->count(), 1);
    QCOMPARE(job.pages.PageCounter(), 2);
}

void TestSpecsFrame::objectReferences()
{
    TSpecsJobDir job;
    // JAV1 selects the object frame, and the listing file carries the same extension.
    job.language = QStringLiteral("JAV1");
    writeBytes(job.specs + QStringLiteral("OrderService.JAV1"), crlf(moduleSpec()));
    auto *frame = qobject_cast<TFrameSpecsObj *>(job.commands.OpenSpecListing(job.specs + QStringLiteral("OrderService.JAV1")));
    QVERIFY(frame);
    const QModelIndex references = node(frame->TreeView1, {"OrderService.java", "Function references"});
    choose(frame->TreeView1, references);
    QCOMPARE(frame->LabelComment->text(), QStringLiteral("FUNCTIONS REFERENCES"));
    // Expanded one level: the method group shows its calls.
    QVERIFY(frame->TreeView1->isExpanded(references));
    choose(frame->TreeView1, node(frame->TreeView1, {"OrderService.java", "Function references", "OrderService.run()", "dao.save"}));
    QCOMPARE(frame->GreenMark().Line, 9);
    QCOMPARE(frame->RedMark().Line, 13);
    QCOMPARE(frame->RedMark().Column, 19);
    QCOMPARE(frame->RedMark().Length, 8);
    QCOMPARE(frame->RichEditSourceView->textCursor().selectedText(), QStringLiteral("dao.save"));
    // A name not in its line: only the line is shown, nothing red.
    choose(frame->TreeView1, node(frame->TreeView1, {"OrderService.java", "Function references", "OrderService.run()", "missing.call"}));
    QCOMPARE(frame->RedMark().Line, -1);
    // The number 15 of missing.call still moves the caret to that line.
    QCOMPARE(caretLine(frame->RichEditSourceView), 15);

    // Sub-trees are made when their section is first chosen.
    QVERIFY(!node(frame->TreeView1, {"OrderService.java", "Methods/Procedures", "OrderService.run()"}).isValid());
    choose(frame->TreeView1, node(frame->TreeView1, {"OrderService.java", "Methods/Procedures"}));
    choose(frame->TreeView1, node(frame->TreeView1, {"OrderService.java", "Methods/Procedures", "OrderService.run()"}));
    QCOMPARE(caretLine(frame->RichEditSourceView), 10);
}

void TestSpecsFrame::requirementLookup()
{
    TSpecsJobDir job;
    job.language = QStringLiteral("GER");
    // Kundenkonto occurs twice and Rechnung once, each on a line with the three-space indent that
    // object lines need.
    const QStringList lines{QStringLiteral("+----------+"), QStringLiteral("|   OBJECT: Kundenkonto          |"),
                            QStringLiteral("|   text"), QStringLiteral("|   OBJECT: Rechnung |"),
                            QStringLiteral("|   OBJECT: Kundenkonto |"), QStringLiteral("+----------+")};
    writeBytes(job.specs + QStringLiteral("REQ.GER"), crlf(lines));
    auto *frame = qobject_cast<TFrameSpecsGer *>(job.commands.OpenSpecListing(job.specs + QStringLiteral("REQ.GER")));
    QVERIFY(frame);
    QVERIFY(frame->BitBtnClose->isVisibleTo(frame));
    // Repeated names fold into one item, so two names remain; each item's data is the one-based
    // line of the name's first occurrence, which is 2 for Kundenkonto.
    QCOMPARE(frame->IncComboLookup->count(), 2);
    QCOMPARE(frame->IncComboLookup->itemText(0), QStringLiteral("Kundenkonto"));
    QCOMPARE(frame->IncComboLookup->itemData(0).toInt(), 2);
    frame->GoToObject(frame->IncComboLookup->itemData(0).toInt());
    // GoToObject takes that line number; the red marks and the "OBJECT" selection are what it
    // leaves behind.
    QCOMPARE(frame->RedMark(), (QList<int>{1, 4, 6}));
    QCOMPARE(frame->RichEditSourceView->textCursor().selectedText(), QStringLiteral("OBJECT"));
    // A leading star matches anywhere in a name and ignores case, so only Rechnung stays.
    frame->NarrowLookup(QStringLiteral("*rech"));
    QCOMPARE(frame->IncComboLookup->count(), 1);
    // Loading records a valid load time.
    QVERIFY(frame->LoadTime().isValid());
}

QTEST_MAIN(TestSpecsFrame)
#include "tst_specsframe.moc"
