/*
 * Tests the text rules that ViewerText supplies to the viewer pages, without any window. These
 * cover loading and decoding files, XML re-indentation and its errors, size limits, the position
 * line, page captions, counterpart paths, case-blind search and file-dialog filters. The
 * data-driven tests either write raw bytes into a temporary file and call Load, or pass strings
 * straight in, and then compare one result per row. Load reports how a file was read through its
 * Xml, Binary and Utf16 flags next to the text.
 */
#include "ViewerText.h"

#include "Errors.h"
#include "KorvelXML.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The text rules of the viewer pages, without a window.
class TestViewerText : public QObject
{
    Q_OBJECT
private slots:
    void decoding_data();
    void decoding();
    void unreadableXml_data();
    void unreadableXml();
    void tooLargeOrMissing();
    void linePosition();
    void caption_data();
    void caption();
    void counterpart_data();
    void counterpart();
    void findText_data();
    void findText();
    void filters();

private:
    QTemporaryDir m_dir;
};

void TestViewerText::decoding_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("xml");
    QTest::addColumn<bool>("binary");
    const QString czech = QString::fromUtf8("Příliš žluťoučký kůň");
    QByteArray utf16("\xFF\xFE", 2);
    // Built little-endian after the FF FE mark; the euro sign and the CJK character need UTF-16 to
    // survive.
    for (QChar c : czech + QStringLiteral("\r\n\u20AC\u4E2D"))   // beyond the code page too
        utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    // A file without a mark is read in a single-byte code page, and CR LF becomes LF.
    QTest::newRow("code page, CR LF") << "a.txt" << QByteArray("\x9Akola\r\nline 2\r\n") << QString::fromUtf8("škola\nline 2\n")
                                      << false << false;
    QTest::newRow("UTF-16 with mark") << "a.log" << utf16 << czech + QStringLiteral("\n\u20AC\u4E2D") << false << false;
    // A bare mark gives empty text and still sets Utf16.
    QTest::newRow("only the mark") << "a.log" << QByteArray("\xFF\xFE", 2) << QString() << false << false;
    QTest::newRow("empty") << "a.def" << QByteArray() << QString() << false << false;
    // An empty .xml file is flagged Xml and raises no error.
    QTest::newRow("empty xml") << "a.xml" << QByteArray() << QString() << true << false;
    // The extension matches without case; the declaration keeps its own line and each child is
    // indented one more tab.
    QTest::newRow("xml re-indented with tabs")
        << "m.XML" << QByteArray("<?xml version=\"1.0\"?>\r\n<a x=\"1\"><b>v</b><c/></a>\r\n")
        << QString("<?xml version=\"1.0\"?>\n<a x=\"1\">\n\t<b>v</b>\n\t<c/>\n</a>\n") << true << false;
    // .wsdl counts as XML; element text gets a line of its own, one tab deeper.
    QTest::newRow("wsdl in UTF-8") << "s.wsdl" << QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?><d>Žár</d>").toUtf8()
                                   << QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<d>\n\tŽár\n</d>\n") << true
                                   << false;
    // Only the extension decides: XML content in a .met file stays as written.
    QTest::newRow("xml elsewhere is text") << "m.met" << QByteArray("<a><b>v</b></a>") << QString("<a><b>v</b></a>")
                                           << false << false;
    // NUL bytes show as U+FFFD and the file is flagged Binary.
    QTest::newRow("binary") << "x.def" << QByteArray("MZ\0\0\x90\x01", 6) << QString::fromUtf8("MZ\uFFFD\uFFFD\u0090\u0001")
                            << false << true;
}

void TestViewerText::decoding()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = m_dir.filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const ViewerText::TLoaded loaded = ViewerText::Load(path);
    QTEST(loaded.Text, "text");
    QTEST(loaded.Xml, "xml");
    QTEST(loaded.Binary, "binary");
    // Utf16 is set exactly when the bytes begin with FF FE.
    QCOMPARE(loaded.Utf16, bytes.startsWith("\xFF\xFE"));
}

void TestViewerText::unreadableXml_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("mismatched end tag") << QByteArray("<a><b>x</c></a>") << "No matching tag found for </c>!";
    QTest::newRow("cut off") << QByteArray("<?xml version=\"1.0\"?>\n<CMETRICS>\n <METRIC_ENTITY Entity=\"System\">\n  <Nr")
                             << "XML document %1 is cut off: element <METRIC_ENTITY> is not closed";
    QTest::newRow("no document") << QByteArray("first line\r\nsecond") << "File %1 holds no XML document";
}

void TestViewerText::unreadableXml()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = m_dir.filePath("bad.xml");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    try {
        ViewerText::Load(path);
        // Reached only if Load did not throw EXMLError.
        QFAIL("loaded");
    } catch (const EXMLError &e) {
        QCOMPARE(e.message(), message.arg(path));
    }
}

void TestViewerText::tooLargeOrMissing()
{
    const QString path = m_dir.filePath("big.log");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // One byte over a 3 MB limit.
    f.write(QByteArray(3 * 1024 * 1024 + 1, 'x'));
    f.close();
    try {
        ViewerText::Load(path, 3 * 1024 * 1024);
        QFAIL("loaded");
    } catch (const EFileError &e) {
        // The size is rounded up to whole megabytes, so 3 MB plus one byte shows as 4 MB.
        QCOMPARE(e.message(), "File " + path + " is too large for the internal viewer (4 MB, at most 3 MB)");
    }
    // A 4 MB limit lets the same file through and loads every byte.
    QCOMPARE(ViewerText::Load(path, 4 * 1024 * 1024).Text.size(), 3 * 1024 * 1024 + 1);
    // A missing file also throws EFileError under the default limit.
    QVERIFY_THROWS_EXCEPTION(EFileError, ViewerText::Load(m_dir.filePath("none.txt")));
}

void TestViewerText::linePosition()
{
    // Format: line, total and path, ending with a space.
    QCOMPARE(ViewerText::LinePosition(3, 12, "/out/Defis/A.def"), QString("Line 3 of 12 in /out/Defis/A.def "));
}

void TestViewerText::caption_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("caption");
    QTest::newRow("below") << "/out/job/Defis/A/B.def" << "/out/job" << "Defis/A/B.def";
    QTest::newRow("case differs") << "/OUT/Job/S1.log" << "/out/job/" << "S1.log";
    // The base must end at a folder boundary: "/out/jobs" is not below "/out/job".
    QTest::newRow("name only shares the start") << "/out/jobs/S1.log" << "/out/job" << "/out/jobs/S1.log";
    QTest::newRow("elsewhere") << "/tmp/S1.log" << "/out/job" << "/tmp/S1.log";
    // With no base, the caption is the full path.
    QTest::newRow("no output directory") << "/tmp/S1.log" << "" << "/tmp/S1.log";
}

void TestViewerText::caption()
{
    QFETCH(QString, path);
    QFETCH(QString, base);
    QTEST(ViewerText::PageCaption(path, base), "caption");
}

void TestViewerText::counterpart_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("path");   // below the output directory; "" none
    QTest::addColumn<bool>("found");
    // The caption's first folder is replaced by the word; Found tells whether that folder exists
    // on disk.
    QTest::newRow("defis to metrics") << "Defis/BATCH/ORDRPT/ordrpt.def" << "Metrics" << "Metrics/BATCH/ORDRPT/ordrpt.def" << true;
    // Stored backslashes come back as '/'.
    QTest::newRow("stored delimiters") << "Specs\\BATCH\\ORDRPT\\ordrpt.prc" << "Defis" << "Defis/BATCH/ORDRPT/ordrpt.prc" << true;
    // The path is still given when its folder is missing, with Found false.
    QTest::newRow("folder not made yet") << "Defis/ONLINE/X.def" << "Metrics" << "Metrics/ONLINE/X.def" << false;
    QTest::newRow("folder word in other case") << "defis/BATCH/ORDRPT/a.def" << "Specs" << "Specs/BATCH/ORDRPT/a.def" << false;
    // A first folder that is not a result folder gives no path.
    QTest::newRow("no result folder") << "Other/BATCH/a.def" << "Metrics" << "" << false;
    QTest::newRow("file at the top") << "Console.log" << "Metrics" << "" << false;
    QTest::newRow("outside the output directory") << "/tmp/Defis/a.def" << "Metrics" << "" << false;
}

void TestViewerText::counterpart()
{
    QFETCH(QString, caption);
    QFETCH(QString, word);
    QFETCH(QString, path);
    // Folders persist across rows; mkpath succeeds on existing ones.
    QVERIFY(QDir(m_dir.path()).mkpath("out/Metrics/BATCH/ORDRPT"));
    QVERIFY(QDir(m_dir.path()).mkpath("out/Defis/BATCH/ORDRPT"));
    const QString out = m_dir.filePath("out");
    const ViewerText::TCounterpart c = ViewerText::SuggestCounterpartFile(caption, out, word);
    // Path is absolute under out, or empty when there is no counterpart.
    QCOMPARE(c.Path, path.isEmpty() ? QString() : out + "/" + path);
    QTEST(c.Found, "found");
}

void TestViewerText::findText_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("at");
    // In "MOVE PERFORM X" the match starts at index 5.
    QTest::newRow("from the start") << "perform" << 0 << 5;
    QTest::newRow("without case") << "PERFORM" << 0 << 5;
    // From 12 the next match is "Perform" at 18, after the '\n' at 14 and "A. ".
    QTest::newRow("after the first match") << "perform" << 12 << 18;
    // The second line ends at 27 and "B. " fills 28 to 30, so "škola" starts at 31.
    QTest::newRow("accented letters") << QString::fromUtf8("ŠKOLA") << 0 << 31;
    // Starting at 19 is past the last match, so the result is -1.
    QTest::newRow("none after") << "perform" << 19 << -1;
    // An empty needle finds nothing.
    QTest::newRow("empty") << "" << 0 << -1;
}

void TestViewerText::findText()
{
    QFETCH(QString, needle);
    QFETCH(int, from);
    const QString text = QString::fromUtf8("MOVE PERFORM X\nA. Perform Y\nB. škola");
    // The cast lets the result compare with the int column.
    QTEST(int(ViewerText::FindText(text, needle, from)), "at");
}

void TestViewerText::filters()
{
    QCOMPARE(ViewerText::ResultFilesFilter(1, "COB"),
             QString("Result files from analysis|*.txt;*.xml;*.clc;*.csv;*.def;*.met;*.log;*.rep;*.COB|All files(*.*)|*.*"));
    // Another first argument changes the description and adds further entries.
    QVERIFY(ViewerText::ResultFilesFilter(7, "JAV").startsWith("Result files|"));
    QVERIFY(ViewerText::ResultFilesFilter(7, "JAV").contains("*.cov;*.JAV|Cavoth files (*.pro,*.trc,*.cov)"));
}

// No GUI application is needed here.
QTEST_GUILESS_MAIN(TestViewerText)
#include "tst_viewertext.moc"
