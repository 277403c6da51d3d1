// The pre-scanner: the tags and nouns it proposes for small requirement
// texts, the word list lines the shell reads, bad texts, and the program's
// run on "last.xml".
#include "CodePage1250.h"
#include "PreScan.h"
#include "TestFiles.h"
#include "TextFile.h"
#include "ToolRuntime.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace PreScan;

class TestPreScan : public QObject
{
    Q_OBJECT
private slots:
    void proposals_data();
    void proposals();
    void wordListLayout();
    void badTexts_data();
    void badTexts();
    void stopsOnRequest();
    void program();
    void programEncodings();
    void programCancelled();
};

// Each row gives a text, the control words expected as "TAG word" and the nouns expected. In these
// rows each expected noun occurs at least twice in its text, with a plural counted alongside its
// singular.
void TestPreScan::proposals_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("control");
    QTest::addColumn<QStringList>("nouns");

    // The inflected "enters" and "selects" are expected back in their base forms "enter" and
    // "select".
    QTest::newRow("input verbs, inflected") << "The clerk enters the order number.\nThe clerk selects a customer."
                                            << QStringList{"INPT enter", "INPT select"} << QStringList{"clerk"};
    QTest::newRow("output verbs") << "The system shall display the balance. The system prints the balance."
                                  << QStringList{"OUTP display", "OUTP print"} << QStringList{"balance", "system"};
    // "report" after an article is tagged REPO, and the passive "printed" still yields "OUTP
    // print".
    QTest::newRow("report as a noun") << "The report lists all orders. Each report is printed monthly."
                                      << QStringList{"REPO report", "OUTP print"} << QStringList{};
    QTest::newRow("report as a verb") << "The system shall report errors. The system reports the errors."
                                      << QStringList{"OUTP report"} << QStringList{"errors", "system"};
    QTest::newRow("report undecided") << "The report is due. Clerks report delays."
                                      << QStringList{"???? report"} << QStringList{};
    QTest::newRow("masks and conditions")
        << "If the amount is negative, the screen shows an error. When the user cancels, the mask closes."
        << QStringList{"CASE if", "MASK mask", "MASK screen", "OUTP show", "CASE when"} << QStringList{};
    QTest::newRow("unknown action stays open") << "The system shall archive the invoice. The system must archive the invoice."
                                               << QStringList{"???? archive"} << QStringList{"invoice", "system"};
    // After "shall be", the participle "stamped" is kept as written, not reduced to "stamp".
    QTest::newRow("passive after a modal") << "Each invoice shall be stamped."
                                           << QStringList{"???? stamped"} << QStringList{"invoice"};
    QTest::newRow("capitalised names") << "Orders come from SAP and go to SAP nightly."
                                       << QStringList{} << QStringList{"SAP"};
    QTest::newRow("German nouns") << QString::fromUtf8("Der Kunde gibt die Bestellung ein. Danach prüft der Kunde die Bestellung.")
                                  << QStringList{} << QStringList{"Bestellung", "Kunde"};
    // "order" and "orders" together make two uses, so the noun is reported in the singular. "sent"
    // maps to "LINK send".
    QTest::newRow("plural counts for the singular") << "The order is sent. The orders are sent."
                                                    << QStringList{"LINK send"} << QStringList{"order"};
    // Tokens mixing letters and digits such as A1 or X9 yield neither nouns nor tags. The
    // irregular "chosen" still maps to "INPT choose".
    QTest::newRow("codes are no words") << "Fields A1 and B2 hold the X9 codes. Fields A1 are chosen."
                                        << QStringList{"INPT choose"} << QStringList{};
    // An empty text is accepted: addText must still return true with both lists empty.
    QTest::newRow("no sentences") << QString() << QStringList{} << QStringList{};
    QTest::newRow("only digits and marks") << "1234 -- 5.6 ;; ()" << QStringList{} << QStringList{};
}

// A fresh Scanner is used for each row, and both lists are compared exactly, so their order is
// part of what is tested.
void TestPreScan::proposals()
{
    QFETCH(QString, text);
    QFETCH(QStringList, control);
    QFETCH(QStringList, nouns);
    Scanner scanner;
    QVERIFY(scanner.addText(text));
    QCOMPARE(scanner.controlWords(), control);
    QCOMPARE(scanner.nouns(), nouns);
}

// A line is a four-digit number, the two-digit length of the word after the tag, the tag and the
// word. In "0001 08 INPT customer" the 08 counts "customer", not "INPT customer".
void TestPreScan::wordListLayout()
{
    // The shell reads the tag from columns 9 to 12 and the noun from column 14.
    QCOMPARE(wordListLines({"INPT customer"}, {"order"}),
             (QStringList{"0001 08 INPT customer", "0002 05 NOUN order"}));
    // A text of more than 99 characters would shift the columns: it is left out
    // and the numbering stays without gaps.
    const QString tooLong(100, u'x');
    // The over-long entry is dropped from both lists. "  invoice " is trimmed to seven letters
    // ("07"). Control words are numbered before nouns.
    QCOMPARE(wordListLines({"???? " + tooLong, "OUTP print"}, {tooLong, "  invoice "}),
             (QStringList{"0001 05 OUTP print", "0002 07 NOUN invoice"}));
    // Four digits number at most 9999 lines.
    QStringList many;
    // 10001 nouns go in and only the first 9999 come out, so the last line carries n9998.
    for (int i = 0; i < 10001; ++i)
        many << QStringLiteral("n%1").arg(i);
    const QStringList lines = wordListLines({}, many);
    QCOMPARE(lines.size(), 9999);
    QCOMPARE(lines.last(), QStringLiteral("9999 05 NOUN n9998"));
}

// These texts only have to be scanned to the end and yield the stated number of nouns.
void TestPreScan::badTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("nouns");
    // One sentence of a megabyte, no full stop in it.
    QString sentence;
    // The phrase is appended until the text reaches at least 1,048,576 characters, so it holds no
    // full stop at all.
    while (sentence.size() < 1024 * 1024)
        sentence += QStringLiteral("the operator enters the amount and the ledger shows it ");
    QTest::newRow("one 1 MB sentence") << sentence << 3;
    QTest::newRow("one 1 MB word") << QString(1024 * 1024, u'a') << 0;
    // 4096 NUL characters and two other control characters come before "the order the order",
    // which must still give one noun.
    QTest::newRow("control characters") << QString(4096, QChar(0)) + QStringLiteral("\x01\x02 the order the order") << 1;
}

void TestPreScan::badTexts()
{
    QFETCH(QString, text);
    QFETCH(int, nouns);
    Scanner scanner;
    QVERIFY(scanner.addText(text));
    QCOMPARE(scanner.nouns().size(), nouns);
}

void TestPreScan::stopsOnRequest()
{
    Scanner scanner;
    int asked = 0;
    // 262,144 copies of "abc " make one MiB. The callback answers true on its second call, so
    // addText must return false and must not ask again after that answer.
    QVERIFY(!scanner.addText(QStringLiteral("abc ").repeated(256 * 1024), [&asked] { return ++asked == 2; }));
    QCOMPARE(asked, 2);
}

namespace {

// Writes the parameter file the program reads: texts come from "workinp" and output goes to the
// job directory itself. Each file is listed twice under the same four-digit index, once with a
// "texts\" prefix and once bare.
void writeJob(const QString &dir, const QStringList &files)
{
    QStringList x{"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>",
                  "<BRISEL>",
                  " <Names Language = \"REQ\" ProductName = \"ACME\" SystemName = \"Orders\" Version = \"Plain text\" />",
                  " <Directories>",
                  "  <Input_Dir>workinp</Input_Dir>",
                  "  <Output_Dir>.</Output_Dir>",
                  " </Directories>",
                  " <Files>"};
    for (int i = 0; i < files.size(); ++i)
        x << QStringLiteral("  <Orig_File_%1>texts\\%2</Orig_File_%1>").arg(i + 1, 4, 10, QLatin1Char('0')).arg(files.at(i))
          << QStringLiteral("  <File_%1>%2</File_%1>").arg(i + 1, 4, 10, QLatin1Char('0')).arg(files.at(i));
    x << " </Files>" << "</BRISEL>";
    TextFile::writeLines(dir + QStringLiteral("/last.xml"), x);
}

// The entries the shell takes from a word list file: lines longer than 13
// characters without "-" in column 6; "NOUN" entries from column 14, the
// others from column 9.
QStringList shellEntries(const QStringList &lines)
{
    QStringList entries;
    // Index 5 is column 6, the first digit of the length, so a numbered line like "0002 05 NOUN
    // order" is kept. Its noun is taken from index 13, giving "noun order".
    for (const QString &l : lines)
        if (l.trimmed().size() > 13 && l.at(5) != u'-')
            entries << (l.mid(8, 4) == QLatin1String("NOUN") ? "noun " + l.mid(13) : l.mid(8));
    return entries;
}

} // namespace

void TestPreScan::program()
{
    // The directory and everything the program writes into it are removed when the test ends.
    QTemporaryDir dir;
    const QString out = dir.path();
    QVERIFY(writeBytes(out + "/workinp/SRC0001.TXT",
                       "The clerk enters the order.\r\nThe system shall display the order.\r\n"));
    QVERIFY(writeBytes(out + "/workinp/SRC0002.TXT", "If the order is late, the clerk prints a reminder.\r\n"));
    // SRC0003.TXT is listed but never written, which triggers the failure status checked next.
    writeJob(out, {"SRC0001.TXT", "SRC0002.TXT", "SRC0003.TXT"});
    // One staged text missing: status 1, and the word list of the others.
    QCOMPARE(runPreScan({out + "/last.xml"}), int(ToolRuntime::ExitSourcesFailed));
    // The word list lands beside last.xml because the output directory is ".".
    const QStringList lines = TextFile::readLines(out + "/functab.wrl");
    QCOMPARE(lines.first(), QStringLiteral("0001 07 OUTP display"));
    // Nouns from both texts are merged into one list after all control words.
    QCOMPARE(shellEntries(lines), (QStringList{"OUTP display", "INPT enter", "CASE if", "OUTP print", "noun order",
                                                "noun clerk", "noun system"}));
    QVERIFY(TextFile::readText(out + "/Exports/Orders.log").contains("SRC0003.TXT (texts\\SRC0003.TXT): not read"));
    // Nothing written beside the word list and the log.
    QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{"Exports", "functab.wrl", "last.xml", "workinp"}));

    // A missing argument and a missing parameter file each have their own exit status.
    QCOMPARE(runPreScan({}), int(ToolRuntime::ExitBadArguments));
    QCOMPARE(runPreScan({out + "/none.xml"}), int(ToolRuntime::ExitBadParameterFile));
}

// The three texts use code page 1250, UTF-16LE with a byte order mark, and UTF-8. All of them must
// be read, since the status has to be ExitOk.
void TestPreScan::programEncodings()
{
    QTemporaryDir dir;
    const QString out = dir.path();
    const QString german = QString::fromUtf8("Der Kunde sieht die Überweisung. Die Überweisung zeigt der Kunde.");
    QVERIFY(writeBytes(out + "/workinp/SRC0001.TXT", CodePage1250::encode(german)));
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    QVERIFY(writeBytes(out + "/workinp/SRC0002.TXT", utf16.encode(QStringLiteral("The ledger shows the ledger."))));
    // Cyrillic has no place in the word list's code page: not proposed rather than written as "?".
    QVERIFY(writeBytes(out + "/workinp/SRC0003.TXT", QString::fromUtf8("Der Счет und der Счет.").toUtf8()));
    writeJob(out, {"SRC0001.TXT", "SRC0002.TXT", "SRC0003.TXT"});
    QCOMPARE(runPreScan({out + "/last.xml"}), int(ToolRuntime::ExitOk));
    const QStringList entries = shellEntries(TextFile::readLines(out + "/functab.wrl"));
    // On failure the message lists every entry joined by '|'.
    QVERIFY2(entries.contains(QString::fromUtf8("noun Überweisung")), qPrintable(entries.join(u'|')));
    QVERIFY(entries.contains("noun Kunde"));
    QVERIFY(entries.contains("noun ledger"));
    // "shows" in the UTF-16 text must come back as "OUTP show".
    QVERIFY(entries.contains("OUTP show"));
    QVERIFY(!entries.join(u'|').contains(u'?'));
}

// An empty Semaphore.xml present before the run must make the program stop with ExitCancelled.
void TestPreScan::programCancelled()
{
    QTemporaryDir dir;
    const QString out = dir.path();
    QVERIFY(writeBytes(out + "/workinp/SRC0001.TXT", "The clerk enters the order."));
    QVERIFY(writeBytes(out + "/Semaphore.xml", QByteArray()));
    writeJob(out, {"SRC0001.TXT"});
    QCOMPARE(runPreScan({out + "/last.xml"}), int(ToolRuntime::ExitCancelled));
    // A cancelled run must leave no word list behind, not even a partial one.
    QVERIFY(!QFileInfo::exists(out + "/functab.wrl"));
}

// The test runner starts without a GUI. The moc file is included because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestPreScan)
#include "tst_prescan.moc"
