// The Java analyser: Java features into the module specification, rules,
// metrics and exports; bad input; whole runs through "last.xml" on the
// examples' system, with the semaphore stop and nothing written outside.
#include "JavaRun.h"

#include "TextFile.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Java;

namespace {

// This is the examples' definition folder, handed to loadDefinitions and runAnalyser.
const QString kDefinitions = QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Maintain/Quenbar/JAV1ReDoc");

// Holds one in-memory analysis and the joined text of its four reports.
struct Outputs
{
    Analysis a;
    QString spec, defi, met, csv;
};

// Runs the whole pipeline on one source with default settings. It analyses the source, registers
// it in a type set, and finishes the analysis with those types. It then renders each report with
// fixed file names and a fixed date, so the expected texts never vary.
Outputs analyseText(const QByteArray &source)
{
    Settings settings;
    Outputs o;
    o.a = analyseSource(source, settings);
    JobTypes types;
    types.add(o.a.source);
    finishAnalysis(o.a, types, settings);
    o.spec = specificationLines(o.a, QStringLiteral("M\\T.java"), QStringLiteral("2026-01-01")).join(u'\n');
    o.defi = defiLines(o.a, settings, QStringLiteral("M\\T.java")).join(u'\n');
    o.met = metricsLines(o.a, settings, QStringLiteral("T")).join(u'\n');
    for (const Export &e : exportLines(o.a, types, QStringLiteral("SYS"), QStringLiteral("T.java")))
        o.csv += e.lines.join(u'\n') + u'\n';
    return o;
}

QString text(const Outputs &o, const QString &which)
{
    // Any name other than spec, defi or met selects the CSV text.
    return which == QLatin1String("spec") ? o.spec : which == QLatin1String("defi") ? o.defi : which == QLatin1String("met") ? o.met : o.csv;
}

// The shell's staging of a system folder: COMP/MOD/SRC names and "last.xml".
QStringList stage(const QString &systemDir, const QString &out)
{
    QStringList files;
    QDirIterator it(systemDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(systemDir).relativeFilePath(it.next());
    // Sorting makes the numbering independent of directory order: the k-th relative path always
    // becomes SRC000k.
    std::sort(files.begin(), files.end());
    QStringList entries;
    int n = 0;
    for (const QString &rel : files) {
        ++n;
        // Every file gets its own module in COMP0001. The third becomes
        // COMP0001\MOD0003\SRC0003.JAVA and is copied to workinp/COMP0001/MOD0003/SRC0003.JAVA.
        const QString staged = QStringLiteral("COMP0001\\MOD%1\\SRC%2.JAVA").arg(n, 4, 10, QLatin1Char('0')).arg(n, 4, 10, QLatin1Char('0'));
        const QString target = out + QStringLiteral("/workinp/") + QString(staged).replace(u'\\', u'/');
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(systemDir + u'/' + rel, target);
        const QString num = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        // Each file gets an Orig_File entry with its backslashed, HTML-escaped relative path and a
        // File entry with its staged name. a/B.java is listed as a\B.java, the form the log lines
        // of badSourceAmongGood quote.
        entries << QStringLiteral("  <Orig_File_%1>%2</Orig_File_%1>").arg(num, QString(rel).replace(u'/', u'\\').toHtmlEscaped());
        entries << QStringLiteral("  <File_%1>%2</File_%1>").arg(num, staged);
    }
    // Every staged system is named SHOP, which is why each run reads SHOP.log and SHOP.xml. Input
    // comes from workinp and output goes to the folder of last.xml.
    QStringList x{QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"), QStringLiteral("<QUENBAR_MIRETH>"),
                  QStringLiteral(" <Names Language = \"5.0\" ProductName = \"Demo\" SystemName = \"SHOP\" Version = \"1.0\" />"),
                  QStringLiteral(" <Parameters Audit = \"Y\" Exports = \"Y\" />"),
                  QStringLiteral(" <MaxLimits MAXSTMT = \"60\" />"),
                  QStringLiteral(" <Directories>"), QStringLiteral("  <Input_Dir>workinp</Input_Dir>"),
                  QStringLiteral("  <Output_Dir>.</Output_Dir>"), QStringLiteral(" </Directories>"), QStringLiteral(" <Files>")};
    x << entries << QStringLiteral(" </Files>") << QStringLiteral("</QUENBAR_MIRETH>");
    TextFile::writeLines(out + QStringLiteral("/last.xml"), x);
    return files;
}

QStringList filesBelow(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    // Paths come back relative to dir with forward slashes and are sorted, so they compare
    // directly with expected names.
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

QByteArray longClass(int methods)
{
    // Each method takes six lines and the class adds two, so 8334 methods make 50,006 lines.
    QByteArray s = "public class Big {\n";
    for (int k = 0; k < methods; ++k)
        s += "    public int m" + QByteArray::number(k) + "(int a) {\n        if (a > " + QByteArray::number(k)
             + ") {\n            return a;\n        }\n        return 0;\n    }\n";
    s += "}\n";
    return s;
}

QByteArray deepNesting(int depth)
{
    // Nests depth if blocks in one method around a single a++, then closes them all.
    QByteArray s = "class Deep {\n  void f(int a) {\n";
    for (int k = 0; k < depth; ++k)
        s += "if (a > " + QByteArray::number(k) + ") {\n";
    s += "a++;\n";
    for (int k = 0; k < depth; ++k)
        s += "}\n";
    s += "  }\n}\n";
    return s;
}

} // namespace

// Each _data slot fills rows that the slot of the same name runs once per row.
class TestJava : public QObject
{
    Q_OBJECT

private slots:
    void features_data();
    void features();
    void badInput_data();
    void badInput();
    void moduleRankingKeys();
    void definitionsMapRules();
    void runOnExamples();
    void semaphoreStopsRun();
    void badSourceAmongGood();
};

void TestJava::features_data()
{
    // A row holds a source, the report to search (spec, defi, met, or anything else for csv) and a
    // substring that report must contain.
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("expected");

    const QByteArray service =
        "package p;\nimport java.util.List;\n"
        "public class S {\n"
        "  @Deprecated public List<Item> find(@Nonnull String name, int[] codes) { return repo.load(name); }\n"
        "  public void run() { items.forEach(i -> { if (i.ok()) log.info(i); }); }\n"
        "  static class Item { String sku; int qty; }\n"
        "}\n";
    QTest::newRow("generic parameter in the interface") << service << "spec" << "IN     name : String";
    // The List<Item> result is exported with element type Item and the same * column as the int[]
    // codes row, keeping the declared type last.
    QTest::newRow("generic result as an array") << service << "csv" << "PARAM;return;1;RETURN;Item;;;*;List<Item>";
    QTest::newRow("annotation left out of the type") << service << "csv" << "PARAM;name;1;IN;String;;;;String name";
    QTest::newRow("array parameter") << service << "csv" << "PARAM;codes;1;IN;int;;;*;int[] codes";
    QTest::newRow("job class as a type") << service << "csv" << "TYPE;p.S.Item\nFIELD;sku;1;;String";
    QTest::newRow("call with receiver") << service << "spec" << "| 00004: repo.load";
    QTest::newRow("call inside a lambda counts for its method") << service << "spec" << "| 00005: log.info";
    QTest::newRow("decision inside a lambda") << service << "spec" << "| 00005: 1 IF       (i.ok())";
    QTest::newRow("nested class") << service << "spec" << "class p.S.Item, lines 6-6, 0 method(s), 2 field(s), inside S";

    const QByteArray record = "public record Point(int x, int y) {\n  public Point {\n    if (x < 0) throw new IllegalArgumentException();\n  }\n"
                              "  public double length() { return Math.sqrt(x * x + y * y); }\n}\n";
    QTest::newRow("record components as data") << record << "spec" << "| 00001: Point.x : int";
    QTest::newRow("record compact constructor") << record << "spec" << "constructor, lines 2-4";
    QTest::newRow("record exported") << record << "csv" << "METHOD;length\nPARAM;return;1;RETURN;double";

    const QByteArray enumSwitch = "enum Color { RED, GREEN;\n  int code(Color c) {\n    return switch (c) {\n"
                                  "      case RED -> 1;\n      case GREEN -> 2;\n    };\n  }\n}\n";
    QTest::newRow("switch expression cases") << enumSwitch << "spec" << "| 00004: 1 CASE     case RED";
    QTest::newRow("enum constants as data") << enumSwitch << "spec" << "| 00001: Color.RED : Color";
    // The whole row is compared, padding included, so any change to the metrics columns breaks
    // this row.
    QTest::newRow("switch cases in the cyclomatic complexity") << enumSwitch << "met" << "Color.code                                                        2      3      3      1";

    const QByteArray anonymous = "class A {\n  Runnable r = new Runnable() {\n    public void run() { go(); }\n  };\n  void go() {}\n}\n";
    QTest::newRow("anonymous class") << anonymous << "spec" << "anonymous A.A$1";
    QTest::newRow("anonymous class's method") << anonymous << "spec" << "| 00003: A$1.run";

    const QByteArray jdbc = "import java.sql.*;\nclass Dao {\n  void f(Connection c) throws Exception {\n"
                            "    PreparedStatement ps = c.prepareStatement(\"SELECT A FROM T\");\n    ResultSet rs = ps.executeQuery();\n"
                            "    try (java.io.FileInputStream in = new java.io.FileInputStream(\"x.dat\")) { in.read(); }\n  }\n}\n";
    // The SQL text passed to prepareStatement is expected beside the call, together with the
    // method Dao.f it sits in.
    QTest::newRow("jdbc statement with its SQL") << jdbc << "spec" << "| 00004: Database  c.prepareStatement \"SELECT A FROM T\"   in Dao.f";
    QTest::newRow("jdbc query") << jdbc << "spec" << "| 00005: Database  ps.executeQuery   in Dao.f";
    QTest::newRow("file stream") << jdbc << "spec" << "| 00006: File      new java.io.FileInputStream \"x.dat\"";

    const QByteArray iface = "public interface Api {\n  Order get(long id);\n  default int size() { return 0; }\n}\n";
    QTest::newRow("interface methods are operations") << iface << "csv" << "CLASS;Api\nMETHOD;get\nPARAM;id;1;IN;long";

    QTest::newRow("unicode escape in an identifier") << QByteArray("class U { int \\u0061bc = 1; }\n") << "spec" << "U.abc : int";
    QTest::newRow("unicode identifier") << QByteArray("class U { int gr\xc3\xb6\xc3\x9f" "e = 1; }\n") << "spec" << QStringLiteral("U.gr\u00f6\u00dfe : int");

    const QByteArray cohesion = "class K { int a; int b; Order o; Item i;\n  void f() { a++; }\n  void g() { b++; }\n  void h() { a = b; } }\n";
    // f uses a, g uses b and h uses both. Only (f,g) share nothing and two pairs share a field, so
    // 1 less 2 gives 0.
    QTest::newRow("lack of cohesion: pairs sharing no field less pairs sharing one")
        << cohesion << "met" << "LCOM Lack of cohesion in methods                 = >          0";
    // The two other types are Order and Item.
    QTest::newRow("coupling: other types named")
        << cohesion << "met" << "CBO  Coupling between objects                    = >          2";
    // f and g share no field and no pair shares one, so 1 less 0 gives 1.
    QTest::newRow("lack of cohesion of two methods apart")
        << QByteArray("class K { int a; int b; void f() { a++; } void g() { b++; } }\n") << "met"
        << "LCOM Lack of cohesion in methods                 = >          1";

    // Rules.
    QTest::newRow("empty catch") << QByteArray("class R { void f() { try { g(); } catch (java.io.IOException e) { } } void g() {} }\n")
                                 << "defi" << "| DEFI | J001 Empty catch block";
    QTest::newRow("catching Throwable") << QByteArray("class R { void f() { try { g(); } catch (Throwable t) { g(); } } void g() {} }\n")
                                        << "defi" << "| WARN | J002 Catching java.lang.Exception or Throwable";
    // Only count is expected, because MAX is public but also static final.
    QTest::newRow("public mutable field") << QByteArray("public class R { public int count; public static final int MAX = 1; }\n")
                                          << "defi" << "R.count is public and not final";
    // The 61 calls give f 61 statements, one above the default limit of 60.
    QByteArray longMethod = "class L { void f() {\n";
    for (int k = 0; k < 61; ++k)
        longMethod += "  g();\n";
    longMethod += "} void g() {} }\n";
    QTest::newRow("method over the statement limit") << longMethod << "defi" << "f has 61 statements, more than the limit of 60";
    QTest::newRow("serializable without serialVersionUID")
        << QByteArray("class D implements java.io.Serializable { int a; }\n") << "defi" << "| WARN | J005";
    QTest::newRow("System.out") << QByteArray("class P { void f() { System.out.println(1); } }\n") << "defi" << "| WARN | J006";
    QTest::newRow("equals without hashCode")
        << QByteArray("class E { public boolean equals(Object o) { return false; } }\n") << "defi" << "| PROB | J007";
}

void TestJava::features()
{
    // Each row must parse without failure or syntax errors before its report is searched, and on a
    // miss the whole report is printed.
    QFETCH(QByteArray, source);
    QFETCH(QString, output);
    QFETCH(QString, expected);
    const Outputs o = analyseText(source);
    QVERIFY2(!o.a.source.failed, qPrintable(o.a.source.problem));
    QCOMPARE(o.a.source.syntaxErrors, 0);
    const QString got = text(o, output);
    QVERIFY2(got.contains(expected), qPrintable(got));
}

void TestJava::badInput_data()
{
    // Each row states whether the source fails, texts expected in the deficiency report and in the
    // remarks, and how many methods are still found.
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("defi");     // in the deficiency report
    QTest::addColumn<QString>("logNote");  // in the log line's remarks or the problem
    QTest::addColumn<int>("methods");      // still found

    // Text from another language must fail with no methods at all.
    QTest::newRow("not java") << QByteArray("       IDENTIFICATION DIVISION.\n       PROGRAM-ID. X.\n       PROCEDURE DIVISION.\n           STOP RUN.\n")
                              << true << "No class, interface, enum or record declaration found" << "not a Java source" << 0;
    // The length 20 is given explicitly because the bytes contain zeros that would otherwise end
    // the literal.
    QTest::newRow("binary") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0", 20) << true
                            << "The file holds binary data" << "binary data" << 0;
    QTest::newRow("syntax error in the middle of a class")
        << QByteArray("class C {\n  void a() { x(); }\n  void b() { int v = ; }\n  void c() { y(); }\n  void d() { z(); }\n}\n")
        << false << "|     3 |   void b() { int v = ; }" << "syntax error(s), first in line 3" << 4;
    // An unbalanced parenthesis swallows what follows into its method: the
    // rest is still read, and every place the parser had to mend is listed.
    QTest::newRow("unbalanced parenthesis in the middle of a class")
        << QByteArray("class C {\n  void a() { x(); }\n  void b() { if (x { }\n  void c() { y(); }\n  void d() { z(); }\n}\n")
        << false << "Syntax error: ) missing" << "syntax error(s), first in line 3" << 2;
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF" "class B { void f() {} }\n") << false
                                     << "The file starts with a byte order mark" << "byte order mark removed" << 1;
    QByteArray utf16("\xFF\xFE", 2);
    const QString u16 = QStringLiteral("class W { void f() {} void g() {} }\n");
    // The FF FE mark is followed by the string's raw 16-bit units. The 36 characters give 72
    // bytes, and on little-endian hosts these units match the mark's order.
    utf16 += QByteArray(reinterpret_cast<const char *>(u16.utf16()), u16.size() * 2);
    QTest::newRow("utf-16 with byte order mark") << utf16 << false << "byte order mark" << "byte order mark removed" << 2;
    QTest::newRow("empty file") << QByteArray() << true << "No class" << "no Java text" << 0;
    // Three thousand nested ifs must still yield exactly one method, and the count is matched with
    // its padding.
    QTest::newRow("deep nesting") << deepNesting(3000) << false << "Number of methods =                      1" << QString() << 1;
    QTest::newRow("50,000-line class") << longClass(8334) << false << "Number of methods =                   8334" << QString() << 8334;
}

void TestJava::badInput()
{
    QFETCH(QByteArray, source);
    QFETCH(bool, failed);
    QFETCH(QString, defi);
    QFETCH(QString, logNote);
    QFETCH(int, methods);
    const Outputs o = analyseText(source);
    // On a miss the deficiency report is printed only up to 3000 characters, since the long-class
    // row makes it huge.
    QCOMPARE(o.a.source.failed, failed);
    QVERIFY2(o.defi.contains(defi), qPrintable(o.defi.left(3000)));
    QCOMPARE(int(o.a.source.methods.size()), methods);
    // Remarks are checked only when logNote is set, over the problem and the notes joined by
    // semicolons.
    if (!logNote.isEmpty()) {
        const QString remarks = o.a.source.problem + u';' + o.a.source.notes.join(u';');
        QVERIFY2(remarks.contains(logNote), qPrintable(remarks));
    }
}

// The last three lines are the keys module ranking reads bottom-up
// (program family): quality, complexity, and the size line directly above.
void TestJava::moduleRankingKeys()
{
    const Outputs o = analyseText(longClass(3));
    const QStringList lines = o.met.split(u'\n');
    QVERIFY(lines.size() > 5);
    QVERIFY(lines.at(lines.size() - 1).toLower().contains(QLatin1String("program quality")));
    QVERIFY(lines.at(lines.size() - 2).toLower().contains(QLatin1String("program complexity")));
    QVERIFY(lines.at(lines.size() - 3).toLower().contains(QLatin1String("number of statements")));
    QVERIFY(lines.at(lines.size() - 4).isEmpty());
    // Size value: the first token after ">".
    QCOMPARE(lines.at(lines.size() - 3).section(u'>', 1).trimmed(), QStringLiteral("9"));
}

void TestJava::definitionsMapRules()
{
    Settings s;
    QVERIFY(loadDefinitions(s, {kDefinitions}));
    // Every rule of the examples' rules file is one this analyser checks.
    QCOMPARE(int(s.ruleOf.size()), 7);
    for (size_t k = 0; k < s.ruleOf.size(); ++k)
        QCOMPARE(s.ruleOf[k], int(k) + 1);
    QVERIFY(std::count(s.metricOf.begin(), s.metricOf.end(), -1) == 0);
    QVERIFY(!s.functions.entries.empty());
    // An unticked rule is not reported.
    s.rules = {true, true, true, true, true, false, true};
    const Analysis a = analyseSource("class P { void f() { System.out.println(1); } }\n", s);
    // finishAnalysis runs on the copy b with an empty type set.
    Analysis b = a;
    finishAnalysis(b, {}, s);
    QVERIFY(b.reported.empty());
}

void TestJava::runOnExamples()
{
    QTemporaryDir tmp;
    const QString out = tmp.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    // Staging copies the example system into out/workinp and writes out/last.xml, as the shell
    // would.
    const QStringList sources = stage(QStringLiteral(QUENBAR_EXAMPLES_DIR "/java/SHOP"), out);
    QCOMPARE(sources.size(), 6);
    QCOMPARE(runAnalyser({out + QStringLiteral("/last.xml")}, {kDefinitions}), int(ExitOk));
    const QStringList files = filesBelow(out);
    // Source n must have Specs/SRCnnnn.JAV1, Defis/SRCnnnn.def and Metrics/SRCnnnn.met, numbered
    // as stage numbered them.
    for (int n = 1; n <= sources.size(); ++n) {
        const QString base = QStringLiteral("SRC%1").arg(n, 4, 10, QLatin1Char('0'));
        QVERIFY2(files.contains(QStringLiteral("Specs/") + base + QStringLiteral(".JAV1")), qPrintable(base));
        QVERIFY(files.contains(QStringLiteral("Defis/") + base + QStringLiteral(".def")));
        QVERIFY(files.contains(QStringLiteral("Metrics/") + base + QStringLiteral(".met")));
    }
    // One export per public class, record or interface with public methods.
    QStringList exports = files.filter(QRegularExpression(QStringLiteral("^Exports/.*\\.csv$")));
    QCOMPARE(exports.size(), 6);
    const QString xml = TextFile::readText(out + QStringLiteral("/Metrics/SHOP.xml"));
    QVERIFY(xml.contains(QLatin1String("<OMETRICS>")));
    QVERIFY(xml.contains(QLatin1String("EType=\"OO Code\"")));
    QVERIFY(xml.contains(QLatin1String("<Nr_Sources Caption=\"Number of Source Members analyzed\">6</Nr_Sources>")));
    const QString log = TextFile::readText(out + QStringLiteral("/Exports/SHOP.log"));
    QVERIFY(log.contains(QLatin1String("6 of 6 source(s) analysed, 0 failed")));
    // The data access class's database accesses and its export.
    const QString dao = TextFile::readText(out + QStringLiteral("/Specs/SRC0001.JAV1"));
    QVERIFY(dao.contains(QLatin1String("Database  ps.executeQuery   in OrderDao.findByNumber")));
    QVERIFY(dao.contains(QLatin1String("File      new FileWriter")));
    // Nothing outside the output directory.
    QCOMPARE(filesBelow(tmp.path()).filter(QRegularExpression(QStringLiteral("^(?!out/)"))), QStringList());
    // A normal run leaves no Semaphore.xml behind.
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/Semaphore.xml")));
}

void TestJava::semaphoreStopsRun()
{
    QTemporaryDir tmp;
    // Staging straight into tmp puts last.xml and workinp there, so the empty Semaphore.xml
    // written beside them lies in the run's folder.
    stage(QStringLiteral(QUENBAR_EXAMPLES_DIR "/java/SHOP"), tmp.path());
    TextFile::writeLines(tmp.path() + QStringLiteral("/Semaphore.xml"), {});
    // The run must report ExitCancelled and write no specification for the first source, while its
    // log still records the cancellation.
    QCOMPARE(runAnalyser({tmp.path() + QStringLiteral("/last.xml")}, {kDefinitions}), int(ExitCancelled));
    QVERIFY(!QFileInfo::exists(tmp.path() + QStringLiteral("/Specs/SRC0001.JAV1")));
    QVERIFY(TextFile::readText(tmp.path() + QStringLiteral("/Exports/SHOP.log")).contains(QLatin1String("cancelled")));
}

void TestJava::badSourceAmongGood()
{
    QTemporaryDir tmp;
    const QString system = tmp.path() + QStringLiteral("/sys");
    // Sorting gives a/A.java SRC0001, the 4096 zero bytes of a/B.java SRC0002, and the unbalanced
    // a/C.java SRC0003.
    QDir().mkpath(system + QStringLiteral("/a"));
    TextFile::writeText(system + QStringLiteral("/a/A.java"), QStringLiteral("public class A { public int f() { return 1; } }\n"));
    QFile bin(system + QStringLiteral("/a/B.java"));
    QVERIFY(bin.open(QIODevice::WriteOnly));
    bin.write(QByteArray(4096, '\0'));
    bin.close();
    TextFile::writeText(system + QStringLiteral("/a/C.java"), QStringLiteral("class C { void f() { if (x { } void g() {} }\n"));
    const QString out = tmp.path() + QStringLiteral("/out");
    QDir().mkpath(out);
    stage(system, out);
    // One failed source makes the exit code ExitSourcesFailed, yet A and C are still written.
    QCOMPARE(runAnalyser({out + QStringLiteral("/last.xml")}, {kDefinitions}), int(ExitSourcesFailed));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/Exports/SRC0001.csv")));
    QVERIFY(QFileInfo::exists(out + QStringLiteral("/Specs/SRC0003.JAV1")));
    // Even the failed binary source gets a deficiency file, reporting J000.
    QVERIFY(TextFile::readText(out + QStringLiteral("/Defis/SRC0002.def")).contains(QLatin1String("| PROB | J000")));
    const QString log = TextFile::readText(out + QStringLiteral("/Exports/SHOP.log"));
    QVERIFY(log.contains(QLatin1String("(a\\B.java): binary data, not a Java source")));
    QVERIFY(log.contains(QLatin1String("(a\\C.java): ")) && log.contains(QLatin1String("syntax error(s), first in line 1")));
    // C, despite its syntax error, counts as analysed, hence 2 of 3 with 1 failed.
    QVERIFY(log.contains(QLatin1String("2 of 3 source(s) analysed, 1 failed")));
}

// QTEST_GUILESS_MAIN gives the test a main that runs TestJava under a QCoreApplication, with no
// GUI.
QTEST_GUILESS_MAIN(TestJava)
#include "tst_java.moc"
