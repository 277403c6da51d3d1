/*
 * Tests, without a GUI, the parsing behind spec listings. TSpecsListing splits procedural listings
 * into descriptors, one per entry, each with a program index, list type, comment, table header and
 * a content range that ContentOf returns cleaned. TSpecsObjListing does the same for module
 * specifications, one descriptor per section. SpecsListing::SubTree and SpecsObj::SubTree turn one
 * entry's content into nodes, and TSpecsTreeModel builds the program and type levels from a
 * listing and takes those nodes as children on demand. SpecsGer finds requirement objects and
 * narrows them by typed text. The tests follow that order: Parse or Load, then descriptors and
 * content, then sub-trees and the model.
 */
#include "SpecsListing.h"
#include "SpecsTreeModel.h"

#include "Errors.h"
#include "TextFile.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kTopFrame = u'+' + QString(76, u'-');

// One entry as our COBOL analyser lays it out.
QStringList entry(const QString &program, const QString &type, const QStringList &content, bool withHeader = true)
{
    // Layout: banner, "Programs" line, type line, two boxed comment lines and the top frame, then
    // the table header with its frame, then the content.
    QStringList r;
    r << QStringLiteral("/ Post Documentation of Program: SYS\\%1   Date: 2026-12-13").arg(program)
      << QStringLiteral("  Programs %1").arg(program)
      << QStringLiteral("| %1  %2").arg(type, program)
      << QStringLiteral("| Comment one |") << QStringLiteral("|   Comment two   |") << kTopFrame;
    // With withHeader false the first content line directly follows the frame.
    if (withHeader)
        r << QStringLiteral("|  Line|Name") << kTopFrame;
    return r + content;
}

const QString kSep(70, u'-');

// Builds a module-spec banner of 120-character boxes naming the given source and appends body.
QStringList moduleSpec(const QString &source, const QStringList &body)
{
    const QString frame = SpecsObj::FrameLine();
    const auto boxed = [](const QString &t) { return QStringLiteral("|%1|").arg(t.left(118), -118); };
    QStringList r;
    r << QStringLiteral("/ written by a test") << frame
      << boxed(QStringLiteral("          O S T R I N   M O D U L E   S P E C I F I C A T I O N")) << boxed(QString())
      << boxed(QStringLiteral("   LANGUAGE: Java 1")) << boxed(QStringLiteral("   PACKAGE: p")) << boxed(QStringLiteral("   DATE: d"))
      << boxed(QStringLiteral("   LINES: 9")) << boxed(QStringLiteral("   SOURCE NAME: %1").arg(source));
    return r + body;
}

// Section caption box: the title indented eight places after the bar, padded to 119 columns and
// closed with a bar, set between two frame lines and followed by lines.
QStringList section(const char *title, const QStringList &lines)
{
    const QString frame = SpecsObj::FrameLine();
    return QStringList{frame, QStringLiteral("|        %1").arg(QLatin1String(title)).leftJustified(119) + u'|', frame} + lines;
}

QString shortFrame()
{
    return QStringLiteral("|      :+") + QString(60, u'-');
}

// Item line with a five-digit zero-padded number: numbered(3, "import java.util.List") gives "|
// 00003: import java.util.List", which parsing turns into "00003  import java.util.List".
QString numbered(int line, const QString &text)
{
    return QStringLiteral("| %1: %2").arg(line, 5, 10, QLatin1Char('0')).arg(text);
}

// Display texts of the parent's direct children, in row order.
QStringList captions(const TSpecsTreeModel &model, const QModelIndex &parent = {})
{
    QStringList r;
    for (int i = 0; i < model.rowCount(parent); ++i)
        r << model.index(i, 0, parent).data().toString();
    return r;
}

} // namespace

class TestSpecsListing : public QObject
{
    Q_OBJECT
private slots:
    void proceduralEntries();
    void cleaning();
    void treeOfProgramsAndTypes();
    void cutOffAndOtherLayouts_data();
    void cutOffAndOtherLayouts();
    void nativeListingsJoined();
    void subTrees_data();
    void subTrees();
    void decisionalNesting();
    void dataFlowGroups_data();
    void dataFlowGroups();
    void itemSourceLines_data();
    void itemSourceLines();
    void lazyChildren();
    void moduleSpecification();
    void moduleSpecificationEdges();
    void objSubTrees_data();
    void objSubTrees();
    void referenceLookup_data();
    void referenceLookup();
    void requirementObjects();
    void lookupNarrowing_data();
    void lookupNarrowing();
};

void TestSpecsListing::proceduralEntries()
{
    TSpecsListing listing;
    // The line before the first banner belongs to no entry and is left out of Lines().
    listing.Parse(QStringList{QStringLiteral("noise before")}
                  + entry(QStringLiteral("PROGA.cbl"), QStringLiteral("Procedural Structure"), {kSep, QStringLiteral(" 00012    PARAGRAPH MAIN")})
                  + entry(QStringLiteral("PROGA.cbl"), QStringLiteral("Data Flow  Structure"), {kSep, QStringLiteral("Paragraph: A")}));
    QCOMPARE(listing.Programs(), QStringList{QStringLiteral("PROGA.cbl")});
    QCOMPARE(listing.Descriptors().size(), 2);
    const TSpecsDescriptor &p = listing.Descriptors().at(0);
    // List type 2 comes from "Procedural Structure", and type 4 below from "Data Flow  Structure".
    QCOMPARE(p.ListType, 2);
    // Each comment line loses its bars and surrounding spaces, and the lines are joined with CRLF.
    QCOMPARE(p.Comment, QStringLiteral("Comment one\r\nComment two"));
    // Bars in the header become spaces: "|  Line|Name" gives "   Line Name".
    QCOMPARE(p.TableHeader, QStringLiteral("   Line Name"));
    // Content starts at the entry's "Programs" line, skips the type box and the table header, and
    // runs up to the next banner.
    QCOMPARE(listing.ContentOf(0), (QStringList{QStringLiteral("  Programs PROGA.cbl"), kSep,
                                                QStringLiteral(" 00012    PARAGRAPH MAIN")}));
    // Data-flow entries have no table header: the line after the frame is content.
    const TSpecsDescriptor &f = listing.Descriptors().at(1);
    QCOMPARE(f.ListType, 4);
    QVERIFY(f.TableHeader.isEmpty());
    // Type 4 takes no header, so the header row stays in the content, cleaned the same way.
    QVERIFY(listing.ContentOf(1).contains(QStringLiteral("   Line Name")));
    QVERIFY(listing.Lines().first().startsWith(QLatin1String("/ Post Documentation")));
}

void TestSpecsListing::cleaning()
{
    TSpecsListing listing;
    // Content with repeats, a blank line, two frame-like lines and an inner bar.
    listing.Parse(entry(QStringLiteral("P"), QStringLiteral("Used Data  Structure"),
                        {QStringLiteral("a"), QStringLiteral("a"), QString(), QStringLiteral("a"), QStringLiteral("+--x"),
                         QStringLiteral("+--y"), QStringLiteral("b|c")}));
    // Blank lines are dropped, and so is a line equal to the one kept before it, so the three "a"
    // become one. The two "+--" lines become a single FrameLine(), and "b|c" has its bar turned
    // into a space.
    QCOMPARE(listing.ContentOf(0), (QStringList{QStringLiteral("  Programs P"), QStringLiteral("a"), SpecsListing::FrameLine(),
                                                QStringLiteral("b c")}));
}

void TestSpecsListing::treeOfProgramsAndTypes()
{
    TSpecsListing listing;
    listing.Parse(entry(QStringLiteral("A"), QStringLiteral("Interface  Structure"), {QStringLiteral("x")})
                  + entry(QStringLiteral("A"), QStringLiteral("Interface  Structure"), {QStringLiteral("y")})
                  + entry(QStringLiteral("A"), QStringLiteral("Decisional Structure"), {QStringLiteral("z")})
                  + entry(QStringLiteral("B"), QStringLiteral("Decisional Structure"), {QStringLiteral("w")})
                  + entry(QStringLiteral("A"), QStringLiteral("Used Data  Structure"), {QStringLiteral("v")}));
    // A program is added whenever an entry's program differs from the one before, so A coming back
    // after B is listed again.
    QCOMPARE(listing.Programs(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));
    TSpecsTreeModel model;
    model.BuildProcedural(listing);
    QCOMPARE(captions(model), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("A")}));
    const QModelIndex a = model.index(0, 0);
    // The two interface entries give one node, and the used-data entry sits under the third top
    // node, not here.
    QCOMPARE(captions(model, a), (QStringList{QStringLiteral("Interface  Structure"), QStringLiteral("Decisional Structure")}));
    // The decisional node maps to descriptor 2, the third entry parsed.
    QCOMPARE(model.DescriptorOf(model.index(1, 0, a)), 2);
    // The test expects icon 7 for a program node and selected icon 6 for a type node.
    QCOMPARE(model.data(a, TSpecsTreeModel::IconRole).toInt(), 7);
    QCOMPARE(model.data(model.index(0, 0, a), TSpecsTreeModel::SelectedIconRole).toInt(), 6);
}

void TestSpecsListing::cutOffAndOtherLayouts_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("listType");
    const QString head = QStringLiteral("/ Post Documentation of Program: X   Date: d");
    // Rows give truncated or foreign input, the number of entries expected and the first entry's
    // list type.
    QTest::newRow("empty") << QStringList() << 0 << 0;
    QTest::newRow("other analyser") << QStringList{QStringLiteral("+---+"), QStringLiteral("| something |")} << 0 << 0;
    // A banner alone makes an entry of type 0. A type line is still accepted without a closing
    // frame, while an unknown type name gives 0.
    QTest::newRow("header only") << QStringList{head} << 1 << 0;
    QTest::newRow("header and one line") << QStringList{head, QStringLiteral("x")} << 1 << 0;
    QTest::newRow("no frame") << QStringList{head, QStringLiteral("x"), QStringLiteral("| Procedural Structure  X"), QStringLiteral("| c |")}
                              << 1 << 2;
    QTest::newRow("unknown type") << QStringList{head, QStringLiteral("x"), QStringLiteral("| Whatever  X"), kTopFrame} << 1 << 0;
    // Two banners in a row give two entries, and a banner without "Date:" is still recognised.
    QTest::newRow("two headers at once") << QStringList{head, head, QStringLiteral("x")} << 2 << 0;
    QTest::newRow("no date") << QStringList{QStringLiteral("/ Post Documentation of Program: X"), QStringLiteral("x"),
                                            QStringLiteral("| Decisional Structure  X"), kTopFrame, QStringLiteral("h")}
                             << 1 << 3;
}

void TestSpecsListing::cutOffAndOtherLayouts()
{
    QFETCH(QStringList, lines);
    QFETCH(int, entries);
    QFETCH(int, listType);
    TSpecsListing listing;
    listing.Parse(lines);
    QCOMPARE(listing.Descriptors().size(), entries);
    if (entries > 0)
        QCOMPARE(listing.Descriptors().first().ListType, listType);
    for (int d = 0; d < entries; ++d) {
        const TSpecsDescriptor &x = listing.Descriptors().at(d);
        // For every input here the content range stays within Lines(), and its count is never
        // negative.
        QVERIFY(x.ContentLineCount >= 0);
        QVERIFY(x.FirstContentLine + x.ContentLineCount <= listing.Lines().size());
    }
    TSpecsTreeModel model;
    model.BuildProcedural(listing);
    // The model has top rows exactly when entries exist.
    QCOMPARE(model.rowCount() > 0, entries > 0);
    // SubTree runs for each list type from 1 to 5 on each entry's content, with results unchecked,
    // so none of these inputs may make it fail.
    for (int d = 0; d < entries; ++d)
        for (int t = 1; t <= 5; ++t)
            SpecsListing::SubTree(t, listing.ContentOf(d), false);
}

void TestSpecsListing::nativeListingsJoined()
{
    QTemporaryDir dir;
    // Writes three listings of PROG with different extensions, none of them named .prc.
    const QString base = dir.filePath(QStringLiteral("PROG"));
    TextFile::writeLines(base + QStringLiteral(".inf"), entry(QStringLiteral("PROG"), QStringLiteral("Interface  Structure"), {QStringLiteral("i")}));
    TextFile::writeLines(base + QStringLiteral(".DEC"), entry(QStringLiteral("PROG"), QStringLiteral("Decisional Structure"), {QStringLiteral("d")}));
    TextFile::writeLines(base + QStringLiteral(".COB"), entry(QStringLiteral("PROG"), QStringLiteral("Used Data  Structure"), {QStringLiteral("u")}));
    // For a .prc name with language COB the reader takes two of the files, the interface and
    // decisional ones, as the types 1 and 3 below show; the .COB listing is not joined.
    QCOMPARE(SpecsListing::FilesToRead(base + QStringLiteral(".prc"), QStringLiteral("COB")).size(), 2);
    TSpecsListing joined;
    joined.Load(base + QStringLiteral(".prc"), QStringLiteral("COB"));
    QCOMPARE(joined.Descriptors().size(), 2);
    QCOMPARE(joined.Descriptors().at(0).ListType, 1);
    QCOMPARE(joined.Descriptors().at(1).ListType, 3);
    TSpecsListing own;
    // Naming the .COB file loads just that file, the used-data entry of type 5.
    own.Load(base + QStringLiteral(".COB"), QStringLiteral("COB"));
    QCOMPARE(own.Descriptors().size(), 1);
    QCOMPARE(own.Descriptors().at(0).ListType, 5);
    TSpecsListing missing;
    // With none of the files present, Load throws EFileError.
    QVERIFY_THROWS_EXCEPTION(EFileError, missing.Load(dir.filePath(QStringLiteral("NONE.prc")), QStringLiteral("COB")));
}

void TestSpecsListing::subTrees_data()
{
    QTest::addColumn<int>("listType");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QList<int>>("itemLines");
    // An interface item gives its text after the program column, first letter upper and the rest
    // lower, and the following "  detail" line makes no item. Line is the index within the given
    // lines.
    QTest::newRow("interface") << 1 << QStringList{QStringLiteral("  Programs"), kSep, QStringLiteral("    12  PROGA          entry MAIN USING X"), QStringLiteral("  detail")}
                               << QStringList{QStringLiteral("Entry main using x")} << QList<int>{2};
    // Procedural items follow each separator: the keyword becomes "Paragraph" or "Section", then
    // comes a colon and the name capitalised the same way.
    QTest::newRow("procedural") << 2 << QStringList{kSep, QStringLiteral(" 00012    PARAGRAPH main-loop"), kSep, QStringLiteral(" 00020    section   x")}
                                << QStringList{QStringLiteral("Paragraph:Main-loop"), QStringLiteral("Section:X")} << QList<int>{1, 3};
    // Type 5 has no sub-tree, and a separator with nothing after it gives no item.
    QTest::newRow("used data") << 5 << QStringList{kSep, QStringLiteral("x")} << QStringList() << QList<int>();
    QTest::newRow("separator last") << 2 << QStringList{QStringLiteral("x"), kSep} << QStringList() << QList<int>();
}

void TestSpecsListing::subTrees()
{
    QFETCH(int, listType);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, itemLines);
    const std::vector<TSpecsNode> nodes = SpecsListing::SubTree(listType, lines, false);
    QStringList got;
    QList<int> gotLines;
    for (const TSpecsNode &n : nodes) {
        got << n.Caption;
        gotLines << n.Line;
        // Every node from these inputs carries icon 0.
        QCOMPARE(n.Icon, 0);
    }
    QCOMPARE(got, captions);
    QCOMPARE(gotLines, itemLines);
}

void TestSpecsListing::decisionalNesting()
{
    // Formats a decisional item: the depth right-aligned in three columns, the fixed number 10 in
    // five, then the keyword left-aligned in eight and the text; item(1, "IF", "a > b") gives "  1
    // 10 IF      a > b".
    const auto item = [](int depth, const char *keyword, const char *text) {
        return QStringLiteral("%1 %2 %3%4").arg(depth, 3).arg(10, 5).arg(QLatin1String(keyword), -8).arg(QLatin1String(text));
    };
    // The last line has no depth, so it yields no node.
    const QStringList lines{kSep, item(1, "IF", "a > b"), kSep, item(3, "when", "x"), kSep, item(3, "", ""),
                            kSep, item(0, "PERFORM", "until y"), kSep, QStringLiteral("abc not a depth")};
    const std::vector<TSpecsNode> top = SpecsListing::SubTree(3, lines, false);
    // Depth 1 first: below a "?" node.
    QCOMPARE(top.size(), size_t(1));
    QCOMPARE(top[0].Caption, QStringLiteral("?"));
    QCOMPARE(top[0].Children.size(), size_t(1));
    const TSpecsNode &ifNode = top[0].Children[0];
    QCOMPARE(ifNode.Caption, QStringLiteral("If:A > b"));
    QCOMPARE(ifNode.Icon, 11);
    QCOMPARE(ifNode.Line, 1);
    // Depth 3 after 1: one "?" level between; the same depth again is a sibling.
    QStringList under;
    for (const TSpecsNode &n : ifNode.Children)
        under << n.Caption;
    // Depth 0 after 3 goes only one level up from its predecessor's parent.
    QCOMPARE(under, (QStringList{QStringLiteral("?"), QStringLiteral("Perform:Until y")}));
    QStringList inner;
    for (const TSpecsNode &n : ifNode.Children[0].Children)
        inner << n.Caption;
    // An item with an empty keyword and text is captioned "<..Sequence ..>".
    QCOMPARE(inner, (QStringList{QStringLiteral("When:X"), QStringLiteral("<..Sequence ..>")}));
}

void TestSpecsListing::dataFlowGroups_data()
{
    QTest::addColumn<bool>("compressed");
    QTest::newRow("groups") << false;
    QTest::newRow("compressed") << true;
}

void TestSpecsListing::dataFlowGroups()
{
    QFETCH(bool, compressed);
    // Lays out a row in three columns, the first padded to 32 characters and the second to 29, the
    // widths the parser expects for inputs, predicates and outputs.
    const auto cols = [](const char *a, const char *b, const char *c) {
        return QStringLiteral("%1%2%3").arg(QLatin1String(a), -32).arg(QLatin1String(b), -29).arg(QLatin1String(c));
    };
    // The first entry has a caption line, column headings, a 93-character rule, a "lines" line and
    // two value rows with empty cells.
    const QStringList lines{kSep, QStringLiteral("Paragraph: PROG.MAIN"), cols("Inputs/Arguments", "Predicates", "Outputs/Results"),
                            QString(93, u'='), QStringLiteral("  lines 1-9"), cols("A", "", "B"), cols("C", "X > 1", ""),
                            kSep, QStringLiteral("Paragraph: PROG.EXIT"), QStringLiteral("h"), QStringLiteral("="),
                            QStringLiteral("l"), QStringLiteral("l2")};
    const std::vector<TSpecsNode> entries = SpecsListing::SubTree(4, lines, compressed);
    // The second entry starts at the sixth-last line: the last one taken.
    QCOMPARE(entries.size(), size_t(2));
    QCOMPARE(entries[0].Caption, QStringLiteral("PROG.MAIN"));
    QStringList got;
    for (const TSpecsNode &n : entries[0].Children) {
        // Each group prints as caption/icon and each value as caption/icon/line.
        got << QStringLiteral("%1/%2").arg(n.Caption).arg(n.Icon);
        for (const TSpecsNode &v : n.Children)
            got << QStringLiteral("  %1/%2/%3").arg(v.Caption).arg(v.Icon).arg(v.Line);
    }
    // Empty cells give no value. Compressed, the values are listed directly in row order with
    // their column's icon; otherwise they gather under groups ordered inputs (icon 1), outputs
    // (2), predicates (3), whatever the column order.
    if (compressed)
        QCOMPARE(got, (QStringList{"A/1", "B/2", "C/1", "X > 1/3"}));
    else
        QCOMPARE(got, (QStringList{"Inputs/Arguments/1", "  A/1/1", "  C/1/1", "Outputs/Results/2", "  B/2/1", "Predicates/3", "  X > 1/3/1"}));
    QCOMPARE(entries[1].Caption, QStringLiteral("PROG.EXIT"));
    // Its columns begin at the fifth line after the separator.
    QCOMPARE(entries[1].Children.size(), size_t(1));
}

void TestSpecsListing::itemSourceLines_data()
{
    QTest::addColumn<int>("listType");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("number");
    // Interface and procedural items take the leading number, and decisional items take the second
    // number, after the depth. Text in place of a number gives 0, and type 4 gives 0 even when a
    // number is there.
    QTest::newRow("interface") << 1 << QStringLiteral("   42  PROG           Entry") << 42;
    QTest::newRow("procedural") << 2 << QStringLiteral(" 00017    PARAGRAPH X") << 17;
    QTest::newRow("decisional") << 3 << QStringLiteral("  2   123 IF      x") << 123;
    QTest::newRow("no number") << 2 << QStringLiteral(" PROG    PARAGRAPH X") << 0;
    QTest::newRow("data flow") << 4 << QStringLiteral(" 00017") << 0;
}

void TestSpecsListing::itemSourceLines()
{
    QFETCH(int, listType);
    QFETCH(QString, line);
    QFETCH(int, number);
    QCOMPARE(SpecsListing::ItemSourceLine(listType, line), number);
}

void TestSpecsListing::lazyChildren()
{
    TSpecsListing listing;
    listing.Parse(entry(QStringLiteral("A"), QStringLiteral("Procedural Structure"), {kSep, QStringLiteral(" 00012    PARAGRAPH MAIN")}));
    TSpecsTreeModel model;
    model.BuildProcedural(listing);
    // The first type node under the first program.
    const QModelIndex type = model.index(0, 0, model.index(0, 0));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // AddChildren inserts all the nodes in one batch, signalled by a single rowsInserted.
    model.AddChildren(type, SpecsListing::SubTree(2, listing.ContentOf(model.DescriptorOf(type)), false));
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(captions(model, type), QStringList{QStringLiteral("Paragraph:Main")});
    const QModelIndex item = model.index(0, 0, type);
    // Depth counts from zero at the program level, so an item under a type is at 2, with the type
    // as its ancestor at depth 1.
    QCOMPARE(model.DepthOf(item), 2);
    QCOMPARE(model.AncestorAt(item, 1), type);
    // LineOf is the index within ContentOf: 0 is the "Programs" line, 1 the separator, 2 the
    // paragraph.
    QCOMPARE(listing.ContentOf(0).at(model.LineOf(item)), QStringLiteral(" 00012    PARAGRAPH MAIN"));
    // Kept: a second build does nothing.
    model.AddChildren(type, SpecsListing::SubTree(2, listing.ContentOf(0), false));
    QCOMPARE(model.rowCount(type), 1);
}

void TestSpecsListing::moduleSpecification()
{
    // The source name carries a path, and only the part after the last backslash becomes the
    // program.
    const QStringList lines = moduleSpec(QStringLiteral("src\\OrderService.java"),
                                         section("INCLUDES", {numbered(3, QStringLiteral("import java.util.List"))})
                                             + section("DEFINES", {})
                                             + section("METHODS/PROCEDURES", {shortFrame(), numbered(12, QStringLiteral("OrderService.save(Order o)")),
                                                                              numbered(12, QStringLiteral("lines 12-20"))})
                                             + QStringList{SpecsObj::FrameLine()});
    TSpecsObjListing listing;
    listing.Parse(lines);
    QCOMPARE(listing.Programs(), QStringList{QStringLiteral("OrderService.java")});
    // The empty section is dropped; its caption stays in the lines.
    QCOMPARE(listing.Descriptors().size(), 2);
    // Section types follow the captions: 1 for INCLUDES and 4 for METHODS/PROCEDURES.
    QCOMPARE(listing.Descriptors().at(0).SectionType, 1);
    QCOMPARE(listing.Descriptors().at(1).SectionType, 4);
    // Content begins with the caption line, its bar turned into a space and its padding trimmed,
    // leaving nine spaces before INCLUDES; "| 00003: import ..." becomes "00003  import ...".
    QCOMPARE(listing.ContentOf(0), (QStringList{QStringLiteral("         INCLUDES"), QStringLiteral("00003  import java.util.List")}));
    // The short inner frame is replaced by Separator().
    QCOMPARE(listing.ContentOf(1).mid(1), (QStringList{SpecsObj::Separator(), QStringLiteral("00012  OrderService.save(Order o)"),
                                                       QStringLiteral("00012  lines 12-20")}));
    QVERIFY(listing.Lines().contains(section("DEFINES", {}).at(1)));
    TSpecsTreeModel model;
    model.BuildObj(listing);
    QCOMPARE(captions(model), QStringList{QStringLiteral("OrderService.java")});
    // The model shows section captions in mixed case, "Includes" and "Methods/Procedures".
    QCOMPARE(captions(model, model.index(0, 0)), (QStringList{QStringLiteral("Includes"), QStringLiteral("Methods/Procedures")}));
}

void TestSpecsListing::moduleSpecificationEdges()
{
    // The same program's banner again: no program added, its lines cleaned like any.
    const QStringList body = section("CLASSES", {numbered(1, QStringLiteral("class A"))});
    TSpecsObjListing twice;
    twice.Parse(moduleSpec(QStringLiteral("A.java"), body) + moduleSpec(QStringLiteral("A.java"), body)
                + moduleSpec(QStringLiteral("B.java"), body));
    QCOMPARE(twice.Programs(), (QStringList{QStringLiteral("A.java"), QStringLiteral("B.java")}));
    QCOMPARE(twice.Descriptors().size(), 3);
    // The repeated banner keeps program index 0, so its entry belongs to A.
    QCOMPARE(twice.Descriptors().at(1).ProgramIndex, 0);
    // Its "LANGUAGE" and "SOURCE NAME" lines remain; the blank box goes.
    const QStringList first = twice.ContentOf(0);
    QVERIFY(first.join(u'\n').contains(QStringLiteral("SOURCE NAME: A.java")));

    // Cut off in the banner, or no banner at all: what can be read.
    TSpecsObjListing cut;
    // Only the first four banner lines, without the source name, give no descriptor.
    cut.Parse(moduleSpec(QStringLiteral("A.java"), {}).mid(0, 4));
    QVERIFY(cut.Descriptors().isEmpty());
    TSpecsObjListing bare;
    bare.Parse(section("INCLUDES", {numbered(1, QStringLiteral("import x"))}));
    // Sections without any banner are still read, under the program "?".
    QCOMPARE(bare.Descriptors().size(), 1);
    QCOMPARE(bare.Programs(), QStringList{QStringLiteral("?")});
    TSpecsObjListing other;
    other.Parse({QStringLiteral("/ Post Documentation of Program: X"), QStringLiteral("| INCLUDES |")});
    // A procedural listing yields neither descriptors nor lines.
    QVERIFY(other.Descriptors().isEmpty());
    QVERIFY(other.Lines().isEmpty());
}

void TestSpecsListing::objSubTrees_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("tree");
    const QString sep = SpecsObj::Separator();
    // For references, lines before the first separator are loose items with icon 10. After it, the
    // first item heads a group with icon 9 and the following items are its children with icon 10.
    // Runs of spaces in a name shrink to one ("new   Order" to "new Order"), and Line is the index
    // in lines.
    QTest::newRow("references") << 5
                                << QStringList{QStringLiteral("caption"), QStringLiteral("00001  loose"), sep, QStringLiteral("00010  A.run()"),
                                               QStringLiteral("00011  dao.save"), QStringLiteral("00012  new   Order")}
                                << QStringList{"loose/10/1", "A.run()/9/3", "  dao.save/10/4", "  new Order/10/5"};
    // Methods get icon 11, and the second line with the same number 00010 adds no node.
    QTest::newRow("methods") << 4 << QStringList{QStringLiteral("c"), sep, QStringLiteral("00010  A.run()"), QStringLiteral("00010  lines")}
                             << QStringList{"A.run()/11/2"};
    // Only test cases (10) accept a separator indented by six spaces; for methods the same line
    // starts nothing, and includes (1) make no sub-tree.
    QTest::newRow("test cases inner separator") << 10 << QStringList{QStringLiteral("c"), QStringLiteral("      ") + sep, QStringLiteral("00001  case 1")}
                                                << QStringList{"case 1/11/2"};
    QTest::newRow("inner separator elsewhere") << 4 << QStringList{QStringLiteral("c"), QStringLiteral("      ") + sep, QStringLiteral("00001  x")}
                                               << QStringList();
    QTest::newRow("includes") << 1 << QStringList{QStringLiteral("c"), sep, QStringLiteral("00001  x")} << QStringList();
}

void TestSpecsListing::objSubTrees()
{
    QFETCH(int, section);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, tree);
    QStringList got;
    for (const TSpecsNode &n : SpecsObj::SubTree(section, lines)) {
        got << QStringLiteral("%1/%2/%3").arg(n.Caption).arg(n.Icon).arg(n.Line);
        for (const TSpecsNode &c : n.Children)
            got << QStringLiteral("  %1/%2/%3").arg(c.Caption).arg(c.Icon).arg(c.Line);
    }
    QCOMPARE(got, tree);
}

void TestSpecsListing::referenceLookup_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("column");
    // The column is where the name first occurs, case-sensitively: "save" alone at 2 does not
    // count, "dao.save" at 11 does, and a missing name gives -1.
    QTest::newRow("call") << QStringLiteral("  save(x); dao.save(o);") << QStringLiteral("dao.save") << 11;
    QTest::newRow("without last char") << QStringLiteral("  new Order ();") << QStringLiteral("new Order") << 2;
    QTest::newRow("absent") << QStringLiteral("  x = 1;") << QStringLiteral("dao.save") << -1;
    QTest::newRow("case matters") << QStringLiteral("  DAO.SAVE(o)") << QStringLiteral("dao.save") << -1;
}

void TestSpecsListing::referenceLookup()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QFETCH(int, column);
    QCOMPARE(SpecsObj::FindReference(source, name).first, column);
    // ReferencedName strips the number prefix and the trailing spaces and gives back the name.
    QCOMPARE(SpecsObj::ReferencedName(QStringLiteral("00011  ") + name + QStringLiteral("  ")), name);
}

void TestSpecsListing::requirementObjects()
{
    // Only lines starting "|   OBJECT:" with three spaces count, so the last line, with two
    // spaces, does not.
    const QStringList lines{QStringLiteral("+----+"), QStringLiteral("|   OBJECT: Customer account     |"), QStringLiteral("| text |"),
                            QStringLiteral("|   OBJECT: Invoice|"), QStringLiteral("|   OBJECT: Customer account |"),
                            QStringLiteral("|   OBJECT:    |"), QStringLiteral("|  OBJECT: not one |")};
    const QList<SpecsGer::TObjectEntry> objects = SpecsGer::Objects(lines);
    QCOMPARE(objects.size(), 2);
    QCOMPARE(objects.at(0).Name, QStringLiteral("Customer account"));
    QCOMPARE(objects.at(0).Line, 2);
    QCOMPARE(objects.at(1).Name, QStringLiteral("Invoice"));
    QCOMPARE(objects.at(1).Line, 4);
}

void TestSpecsListing::lookupNarrowing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("names");
    // Empty text keeps all. Plain text matches the start of a name, ignoring case, and a leading
    // star matches anywhere; "line" starts no name, so nothing is left. Matches keep the order
    // given.
    QTest::newRow("all") << QString() << QStringList{"Customer", "Invoice line", "customs"};
    QTest::newRow("prefix") << QStringLiteral("cus") << QStringList{"Customer", "customs"};
    QTest::newRow("within") << QStringLiteral("*LINE") << QStringList{"Invoice line"};
    QTest::newRow("none") << QStringLiteral("line") << QStringList();
}

void TestSpecsListing::lookupNarrowing()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, names);
    const QList<SpecsGer::TObjectEntry> all{{"Customer", 1}, {"Invoice line", 2}, {"customs", 3}};
    QStringList got;
    for (const SpecsGer::TObjectEntry &e : SpecsGer::Narrow(all, typed))
        got << e.Name;
    QCOMPARE(got, names);
}

QTEST_GUILESS_MAIN(TestSpecsListing)
#include "tst_specslisting.moc"
