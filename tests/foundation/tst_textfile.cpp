/*
 * Tests the single-byte code page codec and the TextFile reading and writing routines. The codec
 * tests cover round trips, case mapping and characters with no byte; the TextFile tests cover line
 * ends, CRLF output and errors on missing files. Most of the file checks the replacing writer,
 * TWriter: the target keeps its old content until commit, and no temporary file is ever left
 * behind. Failures are forced in three ways: a process file-size limit, a folder placed where the
 * target should go, or a writer dropped without commit. A second thread keeps reading while a file
 * is replaced, to prove it sees only whole versions.
 */
#include "CodePage1250.h"
#include "Errors.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <sys/resource.h>
#include <thread>

class TestTextFile : public QObject
{
    Q_OBJECT
private slots:
    void roundTripEveryByte();
    void caseMapping_data();
    void caseMapping();
    void lineEnds_data();
    void lineEnds();
    void writesCp1250WithCrLf();
    void missingFileRaises();
    void replaceOrKeep_data();
    void replaceOrKeep();
    void readerSeesOldOrNew_data();
    void readerSeesOldOrNew();
    void keepsPermissionsAndLinks();
};

namespace {

// Returns the marker "<missing>" when the file cannot be opened, so an absent file differs from an
// empty one.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every entry of the folder, hidden ones included: a temporary file left
// behind shows here.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The process may write files of at most limit bytes while it lives; a
// write beyond fails with EFBIG instead of a signal.
class TFileSizeLimit
{
public:
    // Ignores SIGXFSZ before lowering the soft limit, because that signal would otherwise end the
    // process when a write crosses the limit. `set()` reports whether the new limit took effect.
    explicit TFileSizeLimit(rlim_t limit)
    {
        m_signal = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit l = m_old;
        l.rlim_cur = limit;
        m_set = setrlimit(RLIMIT_FSIZE, &l) == 0;
    }
    ~TFileSizeLimit()
    {
        // Restores the limit first, then the old handler, so no write can meet the lowered limit
        // while the signal is active again.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_signal);
    }
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_signal)(int) = nullptr;
    bool m_set = false;
};

} // namespace

void TestTextFile::roundTripEveryByte()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Every byte value decodes and encodes back to itself.
    QCOMPARE(CodePage1250::encode(CodePage1250::decode(all)), all);
    QCOMPARE(CodePage1250::decode("\xF5\xFB\x8A"), QString::fromUtf8("őűŠ"));
    // A character with no byte in the code page becomes "?".
    QCOMPARE(CodePage1250::encode(QString::fromUtf8("a€Ж")), QByteArray("a\x80?"));
}

void TestTextFile::caseMapping_data()
{
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::newRow("ascii") << "abc xyz" << "ABC XYZ";
    QTest::newRow("hungarian") << QString::fromUtf8("árvíztűrő tükörfúrógép") << QString::fromUtf8("ÁRVÍZTŰRŐ TÜKÖRFÚRÓGÉP");
    QTest::newRow("czech-polish") << QString::fromUtf8("čšžřťďňěůąęłśźż") << QString::fromUtf8("ČŠŽŘŤĎŇĚŮĄĘŁŚŹŻ");
}

void TestTextFile::caseMapping()
{
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QCOMPARE(CodePage1250::toUpper(lower), upper);
    QCOMPARE(CodePage1250::toLower(upper), lower);
    // Comparison ignores case for the letters of the code page too.
    QVERIFY(CodePage1250::sameText(lower, upper));
    QCOMPARE(CodePage1250::compareText(lower, upper), 0);
    // Micro and sharp s have no capital inside the code page: they stay.
    QCOMPARE(CodePage1250::toUpper(QString::fromUtf8("µß")), QString::fromUtf8("µß"));
}

void TestTextFile::lineEnds_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("lf") << QByteArray("a\nb") << QStringList{"a", "b"};
    // CRLF, LF and a lone CR each end a line, a final line end adds no empty line, and an empty
    // file gives no lines.
    QTest::newRow("mixed-empty") << QByteArray("a\r\n\nb\r") << QStringList{"a", "", "b"};
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

void TestTextFile::lineEnds()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    QCOMPARE(TextFile::readLines(path), lines);
}

void TestTextFile::writesCp1250WithCrLf()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("w.txt");
    // Writes code-page bytes and ends every line, the last one included, with CRLF.
    TextFile::writeLines(path, {QString::fromUtf8("Főkönyv=ő"), "x"});
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("F\xF5k\xF6nyv=\xF5\r\nx\r\n"));
}

void TestTextFile::missingFileRaises()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(EFileError, TextFile::readLines(dir.filePath("none.txt")));
    QVERIFY_THROWS_EXCEPTION(EFileError, TextFile::writeText(dir.filePath("no/such/dir/x.txt"), "x"));
}

// Needed before TDurability can be used as a QtTest column type.
Q_DECLARE_METATYPE(TDurability)

// What a replace leaves: the new content after a commit, the old one (or
// none) after any failure, and never a temporary file.
void TestTextFile::replaceOrKeep_data()
{
    // Failure kinds: "drop" destroys the writer without commit, "write" runs into a 4096-byte
    // file-size limit, and "rename" puts a folder where the target should go just before commit.
    QTest::addColumn<TDurability>("durability");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("failure");   // empty: none
    const std::pair<const char *, TDurability> ways[] = {{"synced", TDurability::Synced},
                                                         {"regenerable", TDurability::Regenerable}};
    for (const auto &[name, durability] : ways) {
        const QString w = QString::fromLatin1(name);
        QTest::newRow(qPrintable(w + "/new")) << durability << false << QString();
        QTest::newRow(qPrintable(w + "/replaced")) << durability << true << QString();
        QTest::newRow(qPrintable(w + "/dropped uncommitted")) << durability << true << "drop";
        QTest::newRow(qPrintable(w + "/dropped uncommitted, new")) << durability << false << "drop";
        QTest::newRow(qPrintable(w + "/disk full")) << durability << true << "write";
        QTest::newRow(qPrintable(w + "/target turned folder")) << durability << false << "rename";
    }
}

void TestTextFile::replaceOrKeep()
{
    QFETCH(TDurability, durability);
    QFETCH(bool, existing);
    QFETCH(QString, failure);
    QTemporaryDir dir;
    const QString path = dir.filePath("result.txt");
    const QByteArray old = "old\r\n";
    if (existing)
        QVERIFY(writeFileAtomically(path, old));
    // More than the buffers hold, so the file itself is written before commit.
    const QString text = QString(200000, u'x') + QStringLiteral("\r\n");
    bool raised = false;
    try {
        // The writer lives only inside the try block; leaving it without commit is the "drop"
        // case.
        TextFile::TWriter writer(path, {}, durability);
        if (failure == QLatin1String("write")) {
            // The limit applies only until this block ends, so the catch and the checks after it
            // can write normally.
            TFileSizeLimit limit(4096);
            QVERIFY(limit.set());
            writer.write(text);
            writer.commit();
        } else {
            writer.write(text);
            writer.flush();
            // Before commit the target still holds its old content, or still does not exist, even
            // after a flush.
            QCOMPARE(contentOf(path), existing ? old : QByteArray("<missing>"));
            if (failure == QLatin1String("rename")) {
                QVERIFY(QDir().mkpath(path + "/inside"));
                writer.commit();
            } else if (failure.isEmpty()) {
                writer.commit();
            }
        }
    } catch (const EFileError &) {
        raised = true;
    }
    // Only the write and rename failures raise; a dropped writer throws away its content without
    // raising.
    QCOMPARE(raised, failure == QLatin1String("write") || failure == QLatin1String("rename"));
    if (failure.isEmpty())
        QCOMPARE(contentOf(path), text.toLatin1());
    else if (failure == QLatin1String("rename"))
        QVERIFY(QFileInfo(path).isDir());
    else
        QCOMPARE(contentOf(path), existing ? old : QByteArray("<missing>"));
    // For example, "dropped uncommitted, new" has no old file and no commit, so the folder must be
    // completely empty; any temporary file left behind would show.
    const bool left = failure != QLatin1String("rename") && (existing || failure.isEmpty());
    QCOMPARE(entriesOf(dir.path()), left || failure == QLatin1String("rename") ? QStringList{"result.txt"} : QStringList{});
}

// A reader that opens the file again and again while it is replaced over
// and over finds one whole version each time.
void TestTextFile::readerSeesOldOrNew_data()
{
    QTest::addColumn<TDurability>("durability");
    QTest::newRow("synced") << TDurability::Synced;
    QTest::newRow("regenerable") << TDurability::Regenerable;
}

void TestTextFile::readerSeesOldOrNew()
{
    QFETCH(TDurability, durability);
    QTemporaryDir dir;
    const QString path = dir.filePath("listing.txt");
    // Two versions of 300000 characters, written alternately.
    const QStringList versions{QString(300000, u'a'), QString(300000, u'b')};
    TextFile::writeText(path, versions[0], {}, durability);
    std::atomic<bool> done{false};
    int reads = 0;
    QByteArray torn;
    // Keeps reading until told to stop, and records a short sample of the first content that
    // matches neither version.
    std::thread reader([&] {
        while (!done) {
            const QByteArray seen = contentOf(path);
            ++reads;
            if (seen != versions[0].toLatin1() && seen != versions[1].toLatin1()) {
                torn = seen.left(40) + "... " + QByteArray::number(seen.size()) + " bytes";
                return;
            }
        }
    });
    // Round 0 writes version 1, round 1 version 0, and so on; the loop stops early once a torn
    // read has been seen.
    for (int round = 0; round < 40 && torn.isEmpty(); ++round) {
        TextFile::TWriter writer(path, {}, durability);
        // In pieces, each reaching the file before the next: a reader of the
        // file itself would meet every stage.
        for (int piece = 0; piece < 10; ++piece) {
            // Ten 30000-character pieces together make one whole 300000-character version.
            writer.write(versions[(round + 1) % 2].mid(piece * 30000, 30000));
            writer.flush();
        }
        writer.commit();
    }
    done = true;
    // Joining first ensures the reader has finished writing `torn` and `reads` before they are
    // checked.
    reader.join();
    QVERIFY2(torn.isEmpty(), torn.constData());
    QVERIFY(reads > 0);
    QCOMPARE(entriesOf(dir.path()), QStringList{"listing.txt"});
}

void TestTextFile::keepsPermissionsAndLinks()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("kept.txt");
    TextFile::writeText(path, "one");
    const QFileDevice::Permissions own = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    QVERIFY(QFile::setPermissions(path, own));
    TextFile::writeText(path, "two", {}, TDurability::Regenerable);
    // The mask 0x7077 keeps the owner, group and other bits and drops the user bits.
    QCOMPARE(QFile::permissions(path) & 0x7077, own); // the user bits repeat the owner's
    const QString link = dir.filePath("link.txt");
    QVERIFY(QFile::link(path, link));
    // Writing through the link replaces the target's content, and the link itself remains a link.
    TextFile::writeText(link, "three", {}, TDurability::Regenerable);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(contentOf(path), QByteArray("three"));
}

QTEST_GUILESS_MAIN(TestTextFile)
#include "tst_textfile.moc"
