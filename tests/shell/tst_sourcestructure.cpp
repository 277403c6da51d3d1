/*
 * Drives the shell's source list (f.sources) through a staging fixture and checks what its
 * structure analysis yields: the common root and depth, the component, module and unique name
 * derived for each file, and how missing, unticked or too many files are handled. Each test builds
 * a TStagingFixture, creates and lists files below its src folder, and calls list operations
 * inside f.run, whose boolean result tells whether the call succeeded; messages and answers to
 * questions go through f.reporter. Later tests add directory trees and drops, stop a merge through
 * an IProgress, toggle whole components or modules, remove duplicates, and use the method-file
 * mode, where entries carry a kind before the path.
 */
#include "StagingFixture.h"
#include "StagingRoutines.h"

#include "Errors.h"

#include <QFile>
#include <QtTest>

// Each private slot runs as one QtTest case; a slot ending in _data supplies the rows for the slot
// of the same name without that suffix.
class TestSourceStructure : public QObject
{
    Q_OBJECT
private slots:
    void derivedNames_data();
    void derivedNames();
    void commonRootAcrossDrives();
    void tooManyFiles();
    void missingFileIsUntickedAndDisabled();
    void noFileTicked();
    void directoryTreeTakesOnlyAcceptedFilesAndSurvivesLinkLoops();
    void bigTreeAsksUnlessDropped();
    void stoppedMergeLeavesTheListAsItWas();
    void dropsAddFoldersAndFiles();
    void toggleWholeComponent();
    void removeDuplicatesKeepsOneOfEach();
    void methodFileEntriesAreCheckedByTheirPath();
    void reverseSelectionAnalysesOutsideMethodFileMode_data();
    void reverseSelectionAnalysesOutsideMethodFileMode();
};

// Rows: files below "src", irrelevant component and module names, the
// expected root (relative to "src"), depth, and per file
// component|module|unique name in list order.
void TestSourceStructure::derivedNames_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("irrelevantComponents");
    QTest::addColumn<QStringList>("irrelevantModules");
    QTest::addColumn<QString>("root");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QStringList>("derived");

    // The two paths part after A/B, which becomes the root, and the first two folders below it
    // give component X and module M1 for a.cbl, Y and M2 for b.cbl.
    QTest::newRow("two components, two modules")
        << QStringList{"A/B/X/M1/a.cbl", "A/B/Y/M2/b.cbl"} << QStringList() << QStringList() << "A/B" << 2
        << QStringList{"X|M1|a.cbl", "Y|M2|b.cbl"};
    // Both files share the folder A/B/C; the root is taken up to A so that B and C remain as
    // component and module, and the expected depth is 0.
    QTest::newRow("one folder keeps two levels below the root")
        << QStringList{"A/B/C/a.cbl", "A/B/C/b.cbl"} << QStringList() << QStringList() << "A" << 0
        << QStringList{"B|C|a.cbl", "B|C|b.cbl"};
    // x.cbl lies directly in the root R with no folders to name it, so it gets Gen_Comp and
    // Gen_Modu, while y.cbl keeps C and M.
    QTest::newRow("file in the root gets generated names")
        << QStringList{"R/C/M/y.cbl", "R/x.cbl"} << QStringList() << QStringList() << "R" << 2
        << QStringList{"C|M|y.cbl", "Gen_Comp|Gen_Modu|x.cbl"};
    // With sub marked irrelevant, P/X/M1/sub/util.cbl also counts as X|M1 and clashes with
    // P/X/M1/util.cbl, so the later one in list order becomes util_1.cbl.
    QTest::newRow("irrelevant module folder makes a duplicate")
        << QStringList{"P/X/M1/util.cbl", "P/X/M1/sub/util.cbl", "P/Y/M2/a.cbl"} << QStringList() << QStringList{"sub"}
        << "P" << 3 << QStringList{"X|M1|util.cbl", "X|M1|util_1.cbl", "Y|M2|a.cbl"};
    // src is skipped wherever it occurs and in any case, so S/B/src/src/N still gives B|N; the
    // expected order, B before src and SRC/N before src/src, shows the list is sorted without
    // regard to letter case.
    QTest::newRow("irrelevant component name at any level, any case")
        << QStringList{"S/src/A/M/x.cbl", "S/B/SRC/N/y.cbl", "S/B/src/src/N/z.cbl"} << QStringList{"src"} << QStringList()
        << "S" << 4 << QStringList{"B|N|y.cbl", "B|N|z.cbl", "A|M|x.cbl"};
    // Within A|M, p.cbl and P.cbl stay distinct because case counts, but p.cob from sub2 shares
    // the base p with p.cbl and becomes p_1.cob; p.cbl in module N clashes with nothing.
    QTest::newRow("same base in other modules is no duplicate; case counts")
        << QStringList{"Q/A/M/p.cbl", "Q/A/N/p.cbl", "Q/A/M/sub/P.cbl", "Q/A/M/sub2/p.cob", "Q/B/M/q.cbl"} << QStringList()
        << QStringList{"sub", "sub2"} << "Q" << 3
        << QStringList{"A|M|p.cbl", "A|M|P.cbl", "A|M|p_1.cob", "A|N|p.cbl", "B|M|q.cbl"};
    // Blanks, double quotes and accented letters pass into the derived names unchanged; B/N sorts
    // ahead of Komp A, so its entry comes first.
    QTest::newRow("blanks, quotes and accents stay in the names")
        << QStringList{QString::fromUtf8("T/Komp A/Mód \"1\"/pénz ügy.cbl"), "T/B/N/x.cbl"} << QStringList()
        << QStringList() << "T" << 2
        << QStringList{"B|N|x.cbl", QString::fromUtf8("Komp A|Mód \"1\"|pénz ügy.cbl")};
}

void TestSourceStructure::derivedNames()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, irrelevantComponents);
    QFETCH(QStringList, irrelevantModules);
    QFETCH(QString, root);
    QFETCH(int, depth);
    QFETCH(QStringList, derived);

    // addSources writes the files below src and lists them, so the analysis finds them on disk.
    TStagingFixture f;
    f.make(2);
    f.addSources(files);
    // Irrelevant names are appended ticked and enabled to the name lists before the analysis reads
    // them.
    for (const QString &n : irrelevantComponents)
        f.sources->ComponentNames().AppendItem({n, true, true});
    for (const QString &n : irrelevantModules)
        f.sources->ModuleNames().AppendItem({n, true, true});
    QVERIFY(f.run([&] { f.sources->AnalyseStructure(true); }));

    // The root is kept both by the source list and by the job, and each must match the expected
    // folder below src.
    QCOMPARE(f.sources->CommonRoot(), f.src(root));
    QCOMPARE(f.job->CommonRoot(), f.src(root));
    QCOMPARE(f.sources->Depth(), depth);
    QStringList got;
    // Derived entries are read by list index, so the expected strings follow the list's own sorted
    // order, not the order the files were given.
    for (int i = 0; i < f.sources->Count(); ++i) {
        const TSourceDerived d = f.sources->DerivedAt(i);
        got << d.Component + "|" + d.Module + "|" + d.UniqueName();
    }
    QCOMPARE(got, derived);
    // Generated names never enter the name lists; irrelevant names stay ticked on top.
    for (int i = 0; i < f.sources->ComponentNames().Count(); ++i)
        QVERIFY(f.sources->ComponentNames().TextAt(i) != "Gen_Comp");
    for (int i = 0; i < f.sources->ModuleNames().Count(); ++i)
        QVERIFY(f.sources->ModuleNames().TextAt(i) != "Gen_Modu");
    for (int i = 0; i < irrelevantModules.size(); ++i)
        QVERIFY(f.sources->ModuleNames().CheckedAt(i));
}

void TestSourceStructure::commonRootAcrossDrives()
{
    try {
        // Different drive letters leave no common root, so CommonRootOf throws EQuenbarError;
        // reaching QFAIL means it returned instead.
        Staging::CommonRootOf({"C:/S/a.cbl", "D:/S/b.cbl"}, false);
        QFAIL("different drives were accepted");
    } catch (const EQuenbarError &e) {
        QCOMPARE(e.message(), QString("Cannot determine\"System\" direcory, all modules must reside on the same drive!"));
    }
    // Drive letters compare without regard to case: C: and c: share the root, which keeps the
    // first path's spelling C:/A/B, and X/M1 below it gives depth 2.
    const Staging::TCommonRoot r = Staging::CommonRootOf({"C:/A/B/X/M1/a.cbl", "c:/A/B/Y/M2/b.cbl"}, false);
    QCOMPARE(r.Root, QString("C:/A/B"));
    QCOMPARE(r.Depth, 2);
    // The name-by-directory depth keeps no levels below the root.
    QCOMPARE(Staging::CommonRootOf({"C:/A/B/C/a.cbl", "C:/A/B/C/b.cbl"}, true).Root, QString("C:/A/B/C"));
}

void TestSourceStructure::tooManyFiles()
{
    TStagingFixture f;
    f.make();
    QStringList files;
    // 9999 files are too many: AddFiles still takes all of them, and only the structure analysis
    // refuses the job.
    for (int i = 0; i < 9999; ++i)
        files << f.src(QStringLiteral("A/M/f%1.cbl").arg(i));
    QCOMPARE(f.sources->AddFiles(files), 9999);
    QVERIFY(!f.run([&] { f.sources->AnalyseStructure(true); }));
    QCOMPARE(f.reporter.errors().last(), QString("The number of file in one job must be less than 9999"));
}

void TestSourceStructure::missingFileIsUntickedAndDisabled()
{
    TStagingFixture f;
    f.make();
    f.addSources({"A/M/x.cbl", "A/M/y.cbl"});
    // The file is deleted after it was listed, so only the analysis can find it missing; even with
    // false the call fails.
    QFile::remove(f.src("A/M/x.cbl"));
    QVERIFY(!f.run([&] { f.sources->AnalyseStructure(false); }));
    QCOMPARE(f.reporter.errors().last(), QString("Some input files cannot be found!"));
    // Only the missing entry is unticked and disabled; its neighbour keeps its tick.
    QVERIFY(!f.sources->CheckedAt(0));
    QVERIFY(!f.sources->EnabledAt(0));
    QVERIFY(f.sources->CheckedAt(1));
    // The file stays in the list: removing it is the user's choice.
    QCOMPARE(f.sources->Count(), 2);
}

void TestSourceStructure::noFileTicked()
{
    TStagingFixture f;
    f.make();
    f.addSources({"A/M/x.cbl"});
    f.sources->SetChecked(0, false);
    // With false an empty selection is only reported as information and the call succeeds; with
    // true the same state is an error and the call fails.
    QVERIFY(f.run([&] { f.sources->AnalyseStructure(false); }));
    QCOMPARE(f.reporter.texts(TTestReporter::TMessage::Info).last(), QString("No files are selected for processing!"));
    QVERIFY(!f.run([&] { f.sources->AnalyseStructure(true); }));
    QCOMPARE(f.reporter.errors().last(), QString("No files are selected for processing!"));
}

void TestSourceStructure::directoryTreeTakesOnlyAcceptedFilesAndSurvivesLinkLoops()
{
    TStagingFixture f;
    f.make();
    // Candidates: an accepted file, its .bak copy, a file with no extension, one whose extension
    // is only the tail of an accepted one, and an upper-case .COB eight folders deep.
    writeBytes(f.src("A/M/x.cbl"), "x");
    writeBytes(f.src("A/M/x.cbl.bak"), "x");
    writeBytes(f.src("A/M/noext"), "x");
    writeBytes(f.src("A/M/y.bl"), "x");   // a suffix of an accepted extension
    writeBytes(f.src("A/deep/1/2/3/4/5/6/7/8/z.COB"), "x");
    // A/M/loop points back at A, so the walk meets the same folders again through the link; x.cbl
    // must still end up listed once.
    QVERIFY(QFile::link(f.src("A"), f.src("A/M/loop")));
    // x.cbl is already listed, and unticked, before the walk starts.
    f.sources->AddFiles({f.src("A/M/x.cbl")});
    f.sources->SetChecked(0, false);
    QVERIFY(f.run([&] { f.sources->AddDirectoryTree(f.src(), false); }));
    // Only x.cbl and z.COB are taken; A/deep sorts ahead of A/M, so the order ignores case.
    QCOMPARE(f.sources->Paths(), QStringList({f.src("A/deep/1/2/3/4/5/6/7/8/z.COB"), f.src("A/M/x.cbl")}));
    // A file found again is ticked again.
    QVERIFY(f.sources->CheckedAt(1));
    QVERIFY(f.job->Modified());
}

void TestSourceStructure::bigTreeAsksUnlessDropped()
{
    TStagingFixture f;
    // The big-directory limit is set to 2, so a tree of three files exceeds it.
    f.make(2, {"Runcontrol.SystemBigDirectoryLimit=2"});
    f.addSources({"A/M/a.cbl", "A/M/b.cbl", "A/M/c.cbl"});
    // addSources has put the three files on disk; Clear empties the list so the walk finds all of
    // them as new.
    f.sources->Clear();
    // The scripted answer Cancel refuses the question the walk asks before adding.
    f.reporter.answerMessage(mbCancel);
    QVERIFY(!f.run([&] { f.sources->AddDirectoryTree(f.src(), false); }));
    QCOMPARE(f.reporter.lastQuestion().text, QString("You are going to add 3 source files\r\nDo you really want to proceed?"));
    QCOMPARE(f.reporter.errors().last(), QString("Cancelled due to too many files in directory"));
    QCOMPARE(f.sources->Count(), 0);
    // Dropped: no question; above the limit only the recalculation analyses.
    const int asked = f.reporter.messageCount();
    // A drop of the same folder adds all three without a question and only flags the structure for
    // recalculation with a warning.
    QVERIFY(f.run([&] { f.sources->DropPaths({f.src()}); }));
    QCOMPARE(f.reporter.messageCount(), asked);
    QCOMPARE(f.sources->Count(), 3);
    QVERIFY(f.sources->RecalculateVisible());
    QCOMPARE(f.reporter.warnings().last(), QString("Press the \"Recalculate modular structure\" button to apply the changes !"));
    // The explicit analysis then derives the names; c.cbl is third in sorted order.
    QVERIFY(f.run([&] { f.sources->AnalyseStructure(true); }));
    QCOMPARE(f.sources->DerivedAt(2).UniqueName(), QString("c.cbl"));
}

namespace {

// Counts its steps and asks to stop at the first one.
class TStoppingProgress : public IProgress
{
public:
    // Counting calls are ignored; only the captions shown and the window flag are recorded.
    void StartCounting(int, const QString &) override {}
    void StartPingPong(int, const QString &) override {}
    void StepProgress() override {}
    void PingPongProgress(bool) override {}
    // shown starts true so the test can see that the window was hidden when the work ended.
    void ShowProgressWindow(bool show) override { shown = show; }
    void ShowPosition(int, const QString &caption) override { captions << caption; }
    // A stop is requested as soon as any position has been shown, so the first position report
    // ends the work.
    bool StopRequested() const override { return !captions.isEmpty(); }
    void RequestStop() override {}
    QStringList captions;
    bool shown = true;
};

} // namespace

// A stop while a folder's files are merged into the list: nothing half-done.
void TestSourceStructure::stoppedMergeLeavesTheListAsItWas()
{
    TStagingFixture f;
    f.make();
    // One hundred files p000 to p099; the zero padding makes them sort by number.
    for (int i = 0; i < 100; ++i)
        writeBytes(f.src(QStringLiteral("A/M/p%1.cbl").arg(i, 3, 10, QLatin1Char('0'))), "x");
    // p000 is listed and unticked beforehand, so the test can see that the aborted merge neither
    // adds it twice nor reticks it.
    f.sources->AddFiles({f.src("A/M/p000.cbl")});
    f.sources->SetChecked(0, false);
    TStoppingProgress progress;
    f.sources->SetProgress(&progress);
    QVERIFY(!f.run([&] { f.sources->AddDirectoryTree(f.src(), false); }));
    QCOMPARE(f.reporter.errors().last(), QString("Process aborted!"));
    // The first caption counts 101 items, one more than the hundred files on disk.
    QCOMPARE(progress.captions.value(0), QString("Processing 64 of 101"));
    QVERIFY(!progress.shown);
    // The list is exactly as before the walk: one entry, still unticked.
    QCOMPARE(f.sources->Paths(), QStringList{f.src("A/M/p000.cbl")});
    QVERIFY(!f.sources->CheckedAt(0));
    // The progress object is a local, so it is detached before it goes out of scope.
    f.sources->SetProgress(nullptr);
}

void TestSourceStructure::dropsAddFoldersAndFiles()
{
    TStagingFixture f;
    f.make();
    writeBytes(f.src("A/M/a.cbl"), "x");
    writeBytes(f.src("B/N/b.cbl"), "x");
    writeBytes(f.src("B/N/readme.txt"), "x");
    // Folder A is walked, readme.txt is not an accepted source, and B/../B/N/b.cbl names the same
    // file as B/N/b.cbl, so that file is listed only once.
    QVERIFY(f.run([&] { f.sources->DropPaths({f.src("A"), f.src("B/N/b.cbl"), f.src("B/N/readme.txt"), f.src("B/../B/N/b.cbl")}); }));
    QCOMPARE(f.sources->Paths(), QStringList({f.src("A/M/a.cbl"), f.src("B/N/b.cbl")}));
    // A drop also derives names: b.cbl falls in component B.
    QCOMPARE(f.sources->DerivedAt(1).Component, QString("B"));
}

void TestSourceStructure::toggleWholeComponent()
{
    TStagingFixture f;
    f.make();
    f.addSources({"S/A/M/x.cbl", "S/A/N/y.cbl", "S/B/N/z.cbl"});
    QVERIFY(f.run([&] { f.sources->AnalyseStructure(true); }));
    // Every file of component A is ticked, so the caption offers to deselect.
    QCOMPARE(f.sources->ToggleComponentCaption(0), QString("Deselect the whole component"));
    // Toggling the component of entry 0 unticks both A files, x and y, and leaves B/N/z.cbl alone.
    QVERIFY(f.run([&] { f.sources->ToggleComponent(0); }));
    QCOMPARE(QList<bool>({f.sources->CheckedAt(0), f.sources->CheckedAt(1), f.sources->CheckedAt(2)}),
             QList<bool>({false, false, true}));
    // Entry 1, y.cbl, is unticked, so its module's caption offers to select.
    QCOMPARE(f.sources->ToggleModuleCaption(1), QString("Select the whole module"));
    QVERIFY(f.run([&] { f.sources->ToggleModule(1); }));
    QCOMPARE(QList<bool>({f.sources->CheckedAt(0), f.sources->CheckedAt(1), f.sources->CheckedAt(2)}),
             QList<bool>({false, true, true}));
    // Component A is now mixed, x off and y on, and toggling it ticks all of its files.
    QVERIFY(f.run([&] { f.sources->ToggleComponent(0); }));
    QCOMPARE(QList<bool>({f.sources->CheckedAt(0), f.sources->CheckedAt(1), f.sources->CheckedAt(2)}),
             QList<bool>({true, true, true}));

    // As read from a job: no derived names yet, both directions still work.
    f.sources->ForgetStructure();
    // Without derived names the component of entry 2 is B alone, so only z.cbl is unticked.
    QVERIFY(f.run([&] { f.sources->ToggleComponent(2); }));
    QCOMPARE(QList<bool>({f.sources->CheckedAt(0), f.sources->CheckedAt(1), f.sources->CheckedAt(2)}),
             QList<bool>({true, true, false}));
    f.sources->SetAllChecked(false);
    f.sources->ForgetStructure();
    // Without derived names the module of entry 1 covers only S/A/N, so z.cbl in B/N stays
    // unticked.
    QVERIFY(f.run([&] { f.sources->ToggleModule(1); }));
    QCOMPARE(QList<bool>({f.sources->CheckedAt(0), f.sources->CheckedAt(1), f.sources->CheckedAt(2)}),
             QList<bool>({false, true, false}));
}

void TestSourceStructure::removeDuplicatesKeepsOneOfEach()
{
    TCheckListModel list;
    for (const char *t : {"b", "a", "b", "B", "a"})
        list.AppendItem({QString::fromLatin1(t), true, true});
    // RemoveDuplicates is static and edits the given list in place; from b, a, b, B, a it leaves
    // a, b, B, comparing case-sensitively so b and B both remain.
    TShellSourceList::RemoveDuplicates(list);
    QCOMPARE(list.Lines(), QStringList({"a", "b", "B"}));
}

// Method-file entries are "<kind>=<full path>": the path after the first
// "=" must exist, and nothing further is derived.
void TestSourceStructure::methodFileEntriesAreCheckedByTheirPath()
{
    TStagingFixture f;
    f.make(99);
    f.sources->SetMethodFileMode(true);
    writeBytes(f.src("T/methods.csv"), "m");
    writeBytes(f.src("T/a=b.trc"), "t");
    // a=b.trc has an = in its own name; FileAt(1) shows that only the first = separates the kind.
    // gone.trc is ticked but missing, old.trc unticked and missing.
    f.sources->SetItems({{"Methods:=" + f.src("T/methods.csv"), true, true},
                         {"Trace file:=" + f.src("T/a=b.trc"), true, true},
                         {"Trace file:=" + f.src("T/gone.trc"), true, true},
                         {"Trace file:=" + f.src("T/old.trc"), false, true}});
    QVERIFY(!f.run([&] { f.sources->AnalyseStructure(true); }));
    QCOMPARE(f.reporter.errors().last(), QString("Some input files cannot be found!"));
    // Only ticked entries are checked: gone.trc is unticked and disabled, while old.trc stays
    // unticked but enabled.
    QCOMPARE(QList<bool>({f.sources->CheckedAt(0), f.sources->CheckedAt(1), f.sources->CheckedAt(2), f.sources->CheckedAt(3)}),
             QList<bool>({true, true, false, false}));
    QCOMPARE(QList<bool>({f.sources->EnabledAt(0), f.sources->EnabledAt(1), f.sources->EnabledAt(2), f.sources->EnabledAt(3)}),
             QList<bool>({true, true, false, true}));
    QCOMPARE(f.sources->FileAt(1), f.src("T/a=b.trc"));

    const qsizetype reported = f.reporter.messages().size();
    // The missing entry is unticked now, so a second analysis passes without any new message.
    QVERIFY(f.run([&] { f.sources->AnalyseStructure(true); }));
    QCOMPARE(f.reporter.messages().size(), reported);
    QVERIFY(f.sources->Derived().isEmpty());
    QVERIFY(f.sources->CommonRoot().isEmpty());
}

void TestSourceStructure::reverseSelectionAnalysesOutsideMethodFileMode_data()
{
    QTest::addColumn<bool>("methodFileMode");
    QTest::addColumn<bool>("analysed");
    QTest::newRow("source list") << false << true;
    QTest::newRow("method-file list") << true << false;
}

// Reversing ticks a file that is gone: only the analysis finds it missing.
void TestSourceStructure::reverseSelectionAnalysesOutsideMethodFileMode()
{
    QFETCH(bool, methodFileMode);
    QFETCH(bool, analysed);
    TStagingFixture f;
    f.make(99);
    f.addSources({"A/x.cbl", "A/y.cbl"});
    // x stays ticked and y is unticked and then deleted, so reversing the selection ticks only the
    // missing file.
    f.sources->SetChecked(1, false);
    f.sources->SetMethodFileMode(methodFileMode);
    QFile::remove(f.src("A/y.cbl"));
    // In the source list the reversal runs the analysis, which finds y missing, fails and unticks
    // and disables it; in method-file mode y stays ticked and enabled and the call succeeds.
    QCOMPARE(f.run([&] { f.sources->ReverseSelection(); }), !analysed);
    QCOMPARE(f.sources->CheckedAt(1), !analysed);
    QCOMPARE(f.sources->EnabledAt(1), !analysed);
    QVERIFY(!f.sources->CheckedAt(0));
    QVERIFY(f.job->Modified());
}

QTEST_GUILESS_MAIN(TestSourceStructure)
#include "tst_sourcestructure.moc"
