// Compound metrics without a window: the import list (kinds, rejections,
// checks, the common root) and the size-weighted sums of hand-made summary
// files whose figures can be followed by hand.

#include "CompoundFixture.h"
#include "CompoundSummary.h"
#include "KorvelXML.h"
#include "Statistics.h"
#include "TextFile.h"
#include "core/TestReporter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace CompoundFixture;

namespace {

// Parses the text and returns the value of the element that FindNode finds under that name from
// position 0.
QString valueOf(const QString &text, const QString &name)
{
    TMyXMLNodeList d(text, true);
    return d.FindNode(name, 0)->GetValue();
}

// Parses the text and returns the named attribute of the element found under that name from
// position 0.
QString attributeOf(const QString &text, const QString &element, const QString &name)
{
    TMyXMLNodeList d(text, true);
    return d.FindNode(element, 0)->GetAttribute(name);
}

} // namespace

class TestCompoundMetrics : public QObject
{
    Q_OBJECT

private slots:
    void headOfSummaryFiles();
    void importListKeepsAcceptedKindsOnce();
    void rejectionsNameFileCodeAndLabel();
    void listActions();
    void commonRoot_data();
    void commonRoot();
    void vanishedFilesAreUncheckedWithAnError();
    void sumsWeightedBySize();
    void kindsReadTheirOwnElements();
    void nothingChecked();
    void badValuesWriteNothing_data();
    void badValuesWriteNothing();
    void roundingToTwoSignificantDigits_data();
    void roundingToTwoSignificantDigits();
    void tableLinesOfTheSummary();
};

void TestCompoundMetrics::headOfSummaryFiles()
{
    QTemporaryDir dir;
    TFigures f;
    f.code = QStringLiteral("OMETRICS");
    f.system = QStringLiteral("Online");
    // The head takes the kind from the DOCTYPE comment, and the product and system from the
    // METRIC_FILE attributes.
    const TSummaryHead head = ReadSummaryHead(write(dir.filePath("a.xml"), summary(f)));
    QCOMPARE(head.Code, QStringLiteral("OMETRICS"));
    QCOMPARE(head.Product, QStringLiteral("Prod"));
    QCOMPARE(head.System, QStringLiteral("Online"));

    // Without a DOCTYPE comment the root's start tag names the kind.
    const TSummaryHead bare = ReadSummaryHead(
        write(dir.filePath("b.xml"), QStringLiteral("<DBMETRIC>\r\n <METRIC_FILE Product = \" P \" System=\"S\"/>\r\n")));
    // Spaces around the equals sign and inside the quotes are tolerated: " P " reads as P.
    QCOMPARE(bare.Code, QStringLiteral("DBMETRIC"));
    QCOMPARE(bare.Product, QStringLiteral("P"));
    QCOMPARE(bare.System, QStringLiteral("S"));

    const TSummaryHead none = ReadSummaryHead(write(dir.filePath("c.xml"), QStringLiteral("just text\r\n")));
    // Text with neither a kind marker nor a METRIC_FILE element yields "?" for both code and
    // product.
    QCOMPARE(none.Code, QStringLiteral("?"));
    QCOMPARE(none.Product, QStringLiteral("?"));
}

void TestCompoundMetrics::importListKeepsAcceptedKindsOnce()
{
    QTemporaryDir dir;
    TFigures mine, other;
    other.product = QStringLiteral("Elsewhere");
    other.system = QStringLiteral("Z");
    const QString a = write(dir.filePath("a.xml"), summary(mine));
    const QString b = write(dir.filePath("b.xml"), summary(other));
    write(dir.filePath("notes.txt"), summary(mine));
    TTestReporter reporter;
    // The product is given in upper case; the checked entry below shows that matching ignores
    // case.
    TCompoundImportList list(QStringLiteral("PROD"), &reporter);
    // The .txt file and the second a.xml are not added, which leaves two entries.
    list.AddFiles({a, b, dir.filePath("notes.txt"), a});
    QCOMPARE(list.Count(), 2);
    // Sorted by text: the product first.
    QCOMPARE(list.Entries()[0].Product, QStringLiteral("Elsewhere"));
    // An entry of another product is listed unchecked.
    QVERIFY(!list.Entries()[0].Checked);
    QVERIFY(list.Entries()[1].Checked);  // the job's product, case aside
    // The entry text is product, system and code separated by tabs, then " - " and the full path;
    // the list sorts by this text.
    QCOMPARE(list.Entries()[1].Text(), QStringLiteral("Prod\tBatch\tCMETRICS\t - ") + a);
    // Adding the folder that holds both files adds nothing and reports no error, so paths already
    // listed are skipped quietly.
    list.AddFolder(dir.path());
    QCOMPARE(list.Count(), 2);
    QVERIFY(reporter.texts(TTestReporter::TMessage::Error).isEmpty());
}

void TestCompoundMetrics::rejectionsNameFileCodeAndLabel()
{
    QTemporaryDir dir;
    TFigures defects;
    defects.code = QStringLiteral("QMETRICS");
    const QString q = write(dir.filePath("defects.xml"), summary(defects));
    const QString junk = write(dir.filePath("junk.xml"), QStringLiteral("\x01\x02 not xml"));
    const QString good = write(dir.filePath("good.xml"), summary(TFigures()));
    TTestReporter reporter;
    TCompoundImportList list(QStringLiteral("Prod"), &reporter);
    // The good file is still listed although a bad one comes before it. The EAbort is thrown only
    // after the whole call has run.
    QVERIFY_THROWS_EXCEPTION(EAbort, list.AddFiles({q, good, junk}));
    QCOMPARE(list.Count(), 1);
    // All rejections come in one message, each given as file name, " - " and code. The defect kind
    // gets its label, and an unreadable file shows "?".
    QCOMPARE(reporter.texts(TTestReporter::TMessage::Error),
             QStringList{QStringLiteral("The following files are not valid for processing - "
                                        "defects.xml - QMETRICS(Defect),junk.xml - ?")});
}

void TestCompoundMetrics::listActions()
{
    QTemporaryDir dir;
    TFigures c, o, i;
    o.code = QStringLiteral("OMETRICS");
    o.system = QStringLiteral("Online");
    i.code = QStringLiteral("IMETRICS");
    i.system = QStringLiteral("Interfaces");
    // No reporter is given. Dropped files of the list's product arrive checked.
    TCompoundImportList list(QStringLiteral("Prod"), nullptr);
    list.AddDropped({write(dir.filePath("c.xml"), summary(c)), write(dir.filePath("o.xml"), summary(o)),
                     write(dir.filePath("i.xml"), summary(i))});
    QCOMPARE(list.CheckedCount(), 3);
    const auto checks = [&list] {
        QString s;
        for (const TSummaryEntry &e : list.Entries())
            s += e.Checked ? u'X' : u'-';
        return s;
    };
    // Rows in text order: Batch, Interfaces, Online.
    list.ToggleKind(1);
    QCOMPARE(checks(), QStringLiteral("X-X"));
    list.SetEnabled(0, false);
    // Reversing skips the disabled row 0, which stays checked, and flips the others: X-X becomes
    // XX-.
    list.ReverseSelection();
    QCOMPARE(checks(), QStringLiteral("XX-"));
    QCOMPARE(list.CheckedCount(), 1);  // a disabled entry is never summed
    list.SelectAll(false);
    QCOMPARE(checks(), QStringLiteral("---"));
    // RemoveUnchecked then keeps only row 2, the one checked last, which is Online.
    list.SetChecked(2, true);
    list.RemoveUnchecked();
    QCOMPARE(list.Count(), 1);
    QCOMPARE(list.Entries()[0].System, QStringLiteral("Online"));
}

void TestCompoundMetrics::commonRoot_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("root");
    // The root is the deepest folder all files share. When all files sit in one folder, the root
    // is that folder's parent instead, so the shown paths keep the folder's name.
    QTest::newRow("one folder: its parent") << QStringList{"/o/Dravik/a.xml", "/o/Dravik/b.xml"} << "/o/";
    QTest::newRow("sibling folders") << QStringList{"/o/Dravik/x/a.xml", "/o/Dravik/y/b.xml"} << "/o/Dravik/";
    QTest::newRow("one deeper") << QStringList{"/o/Dravik/a.xml", "/o/Dravik/y/b.xml"} << "/o/Dravik/";
    QTest::newRow("nothing shared") << QStringList{"/a/x.xml", "/b/y.xml"} << "/";
    // An empty list gives an empty root, not "/".
    QTest::newRow("no files") << QStringList{} << "";
}

void TestCompoundMetrics::commonRoot()
{
    QFETCH(QStringList, files);
    QFETCH(QString, root);
    QCOMPARE(CommonRootOf(files), root);
}

void TestCompoundMetrics::vanishedFilesAreUncheckedWithAnError()
{
    QTemporaryDir dir;
    TFigures one, two;
    two.system = QStringLiteral("Online");
    two.stmts = 3000;
    const QString a = write(dir.filePath("out/Dravik/a.xml"), summary(one));
    const QString b = write(dir.filePath("out/Dravik/b.xml"), summary(two));
    TTestReporter reporter;
    TCompoundImportList list(QStringLiteral("Prod"), &reporter);
    list.AddFiles({a, b});
    // Both files sit in one subfolder of out, so the root is out itself, with a trailing slash.
    QCOMPARE(list.RecomputeCommonRoot(), QDir(dir.path()).absolutePath() + QStringLiteral("/out/"));
    // ShownPath puts " ... " before the part of the path below the root.
    QCOMPARE(list.ShownPath(0), QStringLiteral(" ... Dravik/a.xml"));

    // Gone between listing and summing: left out, marked, reported.
    QVERIFY(QFile::remove(b));
    // Compute sums only the remaining file. It unchecks, disables and reports the vanished one by
    // its full path.
    const TCompoundResult r = TCompoundMetrics(QStringLiteral("Prod"), &reporter, nullptr, "2026-05-01").Compute(list);
    QCOMPARE(r.Sums.Files, 1);
    QCOMPARE(r.Sums.Stmts, 1000);
    QVERIFY(!list.Entries()[1].Checked);
    QVERIFY(!list.Entries()[1].Enabled);
    QCOMPARE(reporter.texts(TTestReporter::TMessage::Error),
             QStringList{QStringLiteral("File ") + b + QStringLiteral(" doesn't exist any more!")});

    QVERIFY(QFile::remove(a));
    // Recomputing the root after the last file is removed disables that entry too, empties the
    // root and reports a second error.
    list.RecomputeCommonRoot();
    QVERIFY(!list.Entries()[0].Enabled);
    QCOMPARE(list.CommonRoot(), QString());
    QCOMPARE(reporter.texts(TTestReporter::TMessage::Error).size(), 2);
}

void TestCompoundMetrics::sumsWeightedBySize()
{
    // 1000 statements at 0.2 and 3000 at 0.6: (200 + 1800) / 4000 = 0.50;
    // quality (800 + 3000*0.4=1200) / 4000 = 0.50; conformity (500 + 3000*0.9) / 4000 = 0.80.
    QTemporaryDir dir;
    TFigures batch, online;
    online.system = QStringLiteral("Online");
    online.stmts = 3000;
    online.lines = 2000;
    // Majors become 1 + 10 = 11 and minors 3 + 30 = 33. Lines become 1000 + 2000 = 3000, of which
    // 500 + 1000 = 1500 are code lines.
    online.defis = 10;
    online.complexity = QStringLiteral("0.6");
    online.quality = QStringLiteral("0.4");
    online.conformity = QStringLiteral("0.9");
    TCompoundImportList list(QStringLiteral("Prod"), nullptr);
    list.AddFiles({write(dir.filePath("a.xml"), summary(batch)), write(dir.filePath("b.xml"), summary(online))});
    const QString out = dir.filePath("out/") + QStringLiteral("Prod_Compound_Metrics.xml");
    // SummaryFileName joins the folder, the product and the fixed _Compound_Metrics.xml suffix.
    QCOMPARE(TCompoundMetrics::SummaryFileName(dir.filePath("out"), "Prod"), out);
    TCompoundResult r;
    // WriteSummary writes the file and fills r, so the written text and r.Text must match.
    TCompoundMetrics(QStringLiteral("Prod"), nullptr, nullptr, "2026-05-01").WriteSummary(list, out, &r);
    const QString text = TextFile::readText(out);
    QCOMPARE(text, r.Text);
    // The compound opens with the XML declaration and the CMETRICS DOCTYPE comment, and its lines
    // end in CRLF.
    QVERIFY(text.startsWith(QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                                          "<!--DOCTYPE CMETRICS SYSTEM \"cmetrics.xsd\"-->\r\n<CMETRICS>")));
    QCOMPARE(valueOf(text, "Program_Complexity"), QStringLiteral("0.50"));
    QCOMPARE(valueOf(text, "Program_Quality"), QStringLiteral("0.50"));
    QCOMPARE(valueOf(text, "Conformity"), QStringLiteral("0.80"));
    QCOMPARE(valueOf(text, "Nr_Stmts"), QStringLiteral("4000"));
    QCOMPARE(valueOf(text, "Nr_Lines"), QStringLiteral("3000"));
    QCOMPARE(valueOf(text, "Nr_Code_Lines"), QStringLiteral("1500"));
    QCOMPARE(valueOf(text, "Nr_Sources"), QStringLiteral("20"));
    QCOMPARE(valueOf(text, "Nr_Major_Defis"), QStringLiteral("11"));
    QCOMPARE(valueOf(text, "Nr_Minor_Defis"), QStringLiteral("33"));
    QCOMPARE(valueOf(text, "Nr_Objt_Points"), QStringLiteral("0"));  // procedural code has none
    QCOMPARE(attributeOf(text, "METRIC_FILE", "Product"), QStringLiteral("Prod"));
    QCOMPARE(attributeOf(text, "METRIC_FILE", "Date"), QStringLiteral("2026-05-01"));
    // ENumOfSummed counts the summed files. ESystems lists their systems in list order, separated
    // by commas.
    QCOMPARE(attributeOf(text, "METRIC_ENTITY", "ENumOfSummed"), QStringLiteral("2"));
    // EType names the kind of each summed file; the procedural CMETRICS kind reads Prc. Code.
    QCOMPARE(attributeOf(text, "METRIC_ENTITY", "EType"), QStringLiteral("Prc. Code"));
    QCOMPARE(attributeOf(text, "METRIC_ENTITY", "ESystems"), QStringLiteral("Batch, Online"));
    // Each system's own figures beside the sum.
    QCOMPARE(r.Systems.size(), 2);
    QCOMPARE(r.Systems[1].System, QStringLiteral("Online"));
    QCOMPARE(r.Systems[1].Sums.Stmts, 3000);
    // Each per-system entry keeps its own file's figures, with complexity as parsed rather than
    // rounded.
    QCOMPARE(r.Systems[1].Sums.Complexity, 0.6);
}

void TestCompoundMetrics::kindsReadTheirOwnElements()
{
    // OO: 1000 statements, objects points 9, variables as data definitions.
    // Interface: 10 interfaces (weight 10), test cases from Nr_Test_Cases.
    // Data: 7 tables + 1 record + 2 segments = weight 10.
    QTemporaryDir dir;
    TFigures oo, in, db;
    oo.code = QStringLiteral("OMETRICS");
    oo.complexity = QStringLiteral("0.4");
    in.code = QStringLiteral("IMETRICS");
    in.system = QStringLiteral("If");
    in.stmts = 10;
    in.complexity = QStringLiteral("1.0");
    db.code = QStringLiteral("DBMETRIC");
    db.system = QStringLiteral("Db");
    db.stmts = 7;
    db.complexity = QStringLiteral("2.0");
    TCompoundImportList list(QStringLiteral("Prod"), nullptr);
    list.AddFiles({write(dir.filePath("o.xml"), summary(oo)), write(dir.filePath("i.xml"), summary(in)),
                   write(dir.filePath("d.xml"), summary(db))});
    const TCompoundResult r = TCompoundMetrics(QStringLiteral("Prod"), nullptr, nullptr, "2026-05-01").Compute(list);
    QCOMPARE(r.Sums.Weight, 1020);
    // Modules take 4 from the OO file, plus the size of each other kind: 10 interfaces and 7 + 1 +
    // 2 = 10 data units.
    QCOMPARE(r.Sums.Modules, 4 + 10 + 10);
    // Data definitions take the OO file's Nr_Variables (7) and Nr_Attributes (11) from each of the
    // other two.
    QCOMPARE(r.Sums.DataDefinitions, 7 + 11 + 11);
    // Test cases come from Nr_TestCases for OO and data, but from Nr_Test_Cases for interfaces.
    QCOMPARE(r.Sums.TestCases, 6 + 13 + 0);
    QCOMPARE(r.Sums.ObjtPoints, 9);
    // Statements come only from the OO file. The interface and data sizes add to weight and
    // modules but not to statements.
    QCOMPARE(r.Sums.Stmts, 1000);
    // (400 + 10 + 20) / 1020 = 0.4216 -> 0.42
    QCOMPARE(valueOf(r.Text, "Program_Complexity"), QStringLiteral("0.42"));
    // Rows in text order: Batch (the OO file), Db, If.
    QCOMPARE(attributeOf(r.Text, "METRIC_ENTITY", "EType"), QStringLiteral("OO Code, Data, Interface"));
    QCOMPARE(attributeOf(r.Text, "METRIC_ENTITY", "ESystems"), QStringLiteral("Batch, Db, If"));
}

void TestCompoundMetrics::nothingChecked()
{
    QTemporaryDir dir;
    TCompoundImportList list(QStringLiteral("Prod"), nullptr);
    list.AddFiles({write(dir.filePath("a.xml"), summary(TFigures()))});
    // With nothing checked the summary is still produced: counts of zero, ratios printed as 0.00,
    // and empty kind and system lists.
    list.SelectAll(false);
    const TCompoundResult r = TCompoundMetrics(QStringLiteral("Prod"), nullptr, nullptr, "2026-05-01").Compute(list);
    QCOMPARE(valueOf(r.Text, "Nr_Stmts"), QStringLiteral("0"));
    QCOMPARE(valueOf(r.Text, "Program_Quality"), QStringLiteral("0.00"));
    QCOMPARE(attributeOf(r.Text, "METRIC_ENTITY", "ENumOfSummed"), QStringLiteral("0"));
    QCOMPARE(attributeOf(r.Text, "METRIC_ENTITY", "EType"), QString());
    QCOMPARE(attributeOf(r.Text, "METRIC_ENTITY", "ESystems"), QString());
}

void TestCompoundMetrics::badValuesWriteNothing_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    // Each row swaps a piece of text in the online summary. The error then names the bad value and
    // its tag, or the tag that is missing.
    QTest::newRow("text for a count") << "<Nr_Stmts Caption=\"c\">3000<" << "<Nr_Stmts Caption=\"c\">many<"
                                      << "\"many\" is not a valid integer value,tag:<Nr_Stmts>";
    QTest::newRow("text for a number") << ">0.20<" << ">low<"
                                       << "\"low\" is not a valid floating point value,tag:<Program_Complexity>";
    // Renaming Nr_Func_Points leaves a required element missing from the file.
    QTest::newRow("element missing") << "Nr_Func_Points" << "Nr_Fun_Points" << "Tag \"Nr_Func_Points\" doesn't exist";
}

void TestCompoundMetrics::badValuesWriteNothing()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);
    QTemporaryDir dir;
    TFigures good, bad;
    bad.system = QStringLiteral("Online");
    bad.stmts = 3000;
    QString text = summary(bad);
    QVERIFY(text.contains(from));
    text.replace(from, to);
    TCompoundImportList list(QStringLiteral("Prod"), nullptr);
    list.AddFiles({write(dir.filePath("a.xml"), summary(good)), write(dir.filePath("b.xml"), text)});
    // An earlier file sits at the output path so the test can check afterwards that it is left
    // untouched.
    const QString out = write(dir.filePath("Prod_Compound_Metrics.xml"), QStringLiteral("earlier\r\n"));
    try {
        // WriteSummary throws EXMLError on the bad file and writes nothing.
        TCompoundMetrics(QStringLiteral("Prod"), nullptr).WriteSummary(list, out);
        QFAIL("summed a bad file");
    } catch (const EXMLError &e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(TextFile::readText(out), QStringLiteral("earlier\r\n"));
}

void TestCompoundMetrics::roundingToTwoSignificantDigits_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // SignificantText(value, 2, 2) rounds to two significant digits and prints two decimals. So
    // 1.26 → 1.3 → "1.30" and 12.7 → 13 → "13.00", while 0.0456 → 0.046 prints as "0.05".
    QTest::newRow("0.456") << 0.456 << "0.46";
    QTest::newRow("1.26") << 1.26 << "1.30";
    QTest::newRow("0.0456") << 0.0456 << "0.05";
    QTest::newRow("12.7") << 12.7 << "13.00";
}

void TestCompoundMetrics::roundingToTwoSignificantDigits()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(SignificantText(value, 2, 2), text);
}

void TestCompoundMetrics::tableLinesOfTheSummary()
{
    TCompoundSums s;
    // Only the statements are set, so every other figure prints as 0.
    s.Stmts = 42;
    const QStringList lines =
        TCompoundMetrics::TableLines(TCompoundMetrics(QStringLiteral("P"), nullptr, nullptr, "2026-05-01").SummaryText(s));
    QCOMPARE(lines.size(), 22);
    QCOMPARE(lines[0], QStringLiteral("QUANTITY METRICS\t#mainfejlec"));
    QCOMPARE(lines[8], QStringLiteral("Number of Statements\t 42"));
    // The minor-violation caption keeps its trailing space before the tab.
    QCOMPARE(lines[16], QStringLiteral("Number of Minor Rule Violations \t 0"));
}
QTEST_GUILESS_MAIN(TestCompoundMetrics)
#include "tst_compoundmetrics.moc"
