// The limits dialog on its own, and "Rank modules", "Rank deficiencies" and
// "Reset output" in the audit shell's window, offscreen through named objects.
#include "ShellGuiTestBase.h"
#include "TestFiles.h"

#include "FindDirectoryFrame.h"
#include "GetLimits.h"
#include "MyStatusBar.h"
#include "OstrinMain.h"
#include "ScriptedDialogs.h"
#include "SimpleViewerFrame.h"
#include "TextFile.h"
#include "ViewerPages.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

// Each test builds its own window through TAuditShell, so no test sees another's status bar, tabs
// or files.
class TestResultsWindow : public QObject
{
    Q_OBJECT
private slots:
    void limitsDialog();
    void realign_data();
    void realign();
    void limitsDialogPlacement();
    void rankModules_data();
    void rankModules();
    void rankDeficiencies();
    void resetOutput_data();
    void resetOutput();
};

namespace {

// Folder of expected analyser results, whose SRC0001 and SRC0002 files are copied into the output
// directory under module names.
const QString kExpected = QStringLiteral(QUENBAR_EXAMPLES_DIR "/../tests/cobol/expected");

// The audit shell with a job named and its output directory holding the
// analyser's results of two programs in component folders.
struct TAuditShell
{
    TShellGuiTestBase t{QStringLiteral("Tarvell"), 0,
                        TextFile::readLines(QStringLiteral(QUENBAR_EXAMPLES_DIR "/Tools/Measure/Tarvell/Tarvell.INI"))};
    QString out;

    bool start()
    {
        // The four expected reports are placed in BATCH component folders as ORDBATCH and ORDRPT.
        // Returns false on a failed write, before the window starts.
        out = t.outputRoot() + "/COB85";
        for (const auto &[from, to] : {std::pair{"Metrics/SRC0001.met", "Metrics/BATCH/ORDBATCH.met"},
                                       std::pair{"Metrics/SRC0002.met", "Metrics/BATCH/ORDRPT.met"},
                                       std::pair{"Defis/SRC0001.def", "Defis/BATCH/ORDBATCH.def"},
                                       std::pair{"Defis/SRC0002.def", "Defis/BATCH/ORDRPT.def"}})
            if (!writeBytes(out + "/" + to, fileBytes(kExpected + "/" + from)))
                return false;
        if (!t.start())
            return false;
        TfrmOstrinMain *w = t.window();
        // setText alone does not emit editingFinished, so it is emitted by hand to let the window
        // take each value.
        for (const auto &[edit, text] : {std::pair{w->EditProductName, "ACME"}, std::pair{w->EditSystemName, "ORDERS"},
                                         std::pair{w->EditSystemVersion, "1"}}) {
            edit->setText(text);
            emit edit->editingFinished();
        }
        QLineEdit *dir = w->FrameFindDirectoryOutputDir->Edit;
        dir->setText(out);
        // The edit is marked modified and Return is pressed, so the frame handles it as typed
        // input. Success means the job took this directory as its output directory.
        dir->setModified(true);
        QTest::keyClick(dir, Qt::Key_Return);
        return w->Job->OutputDirectory() == out;
    }
    TfrmOstrinMain *w() const { return t.window(); }
    // Captions of the editor tabs in order, used to check which report was opened.
    QStringList pages() const
    {
        QStringList captions;
        for (int i = 0; i < w()->PageControlEditor->count(); ++i)
            captions << w()->PageControlEditor->tabText(i);
        return captions;
    }
};

} // namespace

void TestResultsWindow::limitsDialog()
{
    TfrmGetLimits dialog;
    QCOMPARE(dialog.windowTitle(), QString("Enter limits for module ranking"));
    QCOMPARE(dialog.LabelStmtNumberLimit->text(), QString("Statement number limit"));
    QCOMPARE(dialog.LabelComplexityLimit->text(), QString("Complexity limit"));
    QCOMPARE(dialog.LabelQualityLimit->text(), QString("Quality limit"));
    // Defaults as shown: "0001000" for statements, and "0.7  " and "0.5  " padded to the edit's
    // width. Limits() parses these into 1000, 0.7 and 0.5.
    QCOMPARE(dialog.MRMaskEditStmtNumberLimit->displayText(), QString("0001000"));
    QCOMPARE(dialog.MRMaskEditComplexityLimit->displayText(), QString("0.7  "));
    QCOMPARE(dialog.MRMaskEditQualityLimit->displayText(), QString("0.5  "));
    TModuleRankingLimits limits = dialog.Limits();
    QCOMPARE(limits.statements, 1000);
    QCOMPARE(limits.complexity, 0.7);
    QCOMPARE(limits.quality, 0.5);

    // Typed digits are lined up when the edit is left.
    TMRMaskEdit *stmt = dialog.MRMaskEditStmtNumberLimit;
    // setText leaves the edit unmodified; ValidateEdit realigns "12 5   " to "    125" and marks
    // it modified, as leaving the edit would.
    stmt->setText("12 5   ");
    stmt->setModified(false);
    stmt->ValidateEdit();
    QCOMPARE(stmt->displayText(), QString("    125"));
    QVERIFY(stmt->isModified());
    // The dialog asked with nobody to answer takes the limits shown, as OK does.
    dialog.MRMaskEditQualityLimit->setText("0.25 ");
    // With no OnBeforeShow set, Execute(nullptr) accepts the shown values, so statements become
    // 125 and quality 0.25.
    QVERIFY(dialog.Execute(nullptr));
    QCOMPARE(dialog.Limits().statements, 125);
    QCOMPARE(dialog.Limits().quality, 0.25);
    // The callback runs before the dialog shows; clicking Cancel makes Execute return false.
    dialog.OnBeforeShow = [](TfrmGetLimits &d) { d.ButtonCancel->click(); };
    QVERIFY(!dialog.Execute(nullptr));
    // The limits taken stay for the program run: a dialog made later shows them.
    TfrmGetLimits later;
    QCOMPARE(later.MRMaskEditStmtNumberLimit->displayText(), QString("    125"));
    QCOMPARE(later.MRMaskEditQualityLimit->displayText(), QString("0.25 "));
}

void TestResultsWindow::realign_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("aligned");
    // Digits are packed to the right: "12     " becomes "     12", keeping the width of seven.
    QTest::newRow("digits to the right") << "12     " << "     12";
    QTest::newRow("gaps closed") << " 1 2 3 " << "    123";
    QTest::newRow("decimals to the left") << "0. 5 1" << "0.51  ";
    // The integer part moves right against the dot and the width of four is kept: "1 .5" becomes "
    // 1.5".
    QTest::newRow("integer part to the right") << "1 .5" << " 1.5";
    // Only the gap after the last dot closes, and the digits move left: "0..  7" becomes "0..7  ".
    QTest::newRow("after the last dot") << "0..  7" << "0..7  ";
    QTest::newRow("already aligned") << "0.7  " << "0.7  ";
}

void TestResultsWindow::realign()
{
    QFETCH(QString, typed);
    QFETCH(QString, aligned);
    QCOMPARE(TMRMaskEdit::Realign(typed), aligned);
}

// Below the button, left edges aligned; at the parent's right edge the
// dialog's right edge meets the button's instead.
void TestResultsWindow::limitsDialogPlacement()
{
    QWidget parent;
    // The parent spans 600 pixels. The right button runs from x 510 to 590, close enough to the
    // right edge that the dialog is aligned by right edges instead of left ones.
    parent.setGeometry(100, 100, 600, 200);
    auto *left = new QPushButton("left", &parent);
    left->setGeometry(10, 20, 80, 24);
    auto *right = new QPushButton("right", &parent);
    right->setGeometry(510, 20, 80, 24);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    TfrmGetLimits dialog;
    dialog.PlaceBelow(left);
    // Normal case: the dialog's frame sits with its top-left corner at the button's bottom-left
    // corner, in global coordinates.
    QCOMPARE(dialog.frameGeometry().topLeft(), left->mapToGlobal(QPoint(0, left->height())));
    dialog.PlaceBelow(right);
    QCOMPARE(dialog.frameGeometry().left() + dialog.frameGeometry().width(), right->mapToGlobal(QPoint(right->width(), 0)).x());
    QCOMPARE(dialog.frameGeometry().top(), right->mapToGlobal(QPoint(0, right->height())).y());
}

void TestResultsWindow::rankModules_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("withMetrics");
    QTest::addColumn<QString>("message");
    QTest::newRow("ranked") << false << true << "";
    QTest::newRow("cancelled") << true << true << "No modul ranking list produced";
    QTest::newRow("no metrics") << false << false << "No metrics file found in output directory";
}

// "Rank modules" asks for the limits at its button, writes the report and opens it.
void TestResultsWindow::rankModules()
{
    TAuditShell shell;
    QVERIFY(shell.start());
    TfrmOstrinMain *w = shell.w();
    QFETCH(bool, withMetrics);
    if (!withMetrics)
        QVERIFY(QDir(shell.out + "/Metrics").removeRecursively());
    auto *button = w->findChild<QPushButton *>("BitBtnModuleRanking");
    QVERIFY(button && !button->isHidden());
    QCOMPARE(button->text(), QString("Rank modules"));
    QFETCH(bool, cancel);
    bool placedBelow = false;
    // Records whether the dialog's top sits at the button's bottom, then fills in the limits and
    // clicks Cancel or OK according to the row.
    w->frmGetLimits->OnBeforeShow = [&](TfrmGetLimits &d) {
        placedBelow = d.frameGeometry().top() == button->mapToGlobal(QPoint(0, button->height())).y();
        d.MRMaskEditStmtNumberLimit->setText("     20");
        d.MRMaskEditComplexityLimit->setText("0.3  ");
        d.MRMaskEditQualityLimit->setText("0.6  ");
        (cancel ? d.ButtonCancel : d.ButtonOK)->click();
    };
    button->click();
    QVERIFY(placedBelow);
    const QString report = shell.out + "/Module Ranking.txt";
    QFETCH(QString, message);
    if (!message.isEmpty()) {
        // On failure the status bar holds the row's message, no report is written and no tab is
        // opened.
        QCOMPARE(w->MyStB->LastMessage(), message);
        QVERIFY(!QFileInfo::exists(report));
        QCOMPARE(w->PageControlEditor->count(), 0);
        return;
    }
    QVERIFY2(QFileInfo::exists(report), qPrintable(w->MyStB->LastMessage()));
    QCOMPARE(shell.pages(), QStringList{"Module Ranking.txt"});
    // The opened tab holds a simple viewer whose text must show the limit of 20 and the ORDBATCH
    // module.
    const auto *viewer = w->PageControlEditor->currentWidget()->findChild<TFrameSimpleViewer *>();
    QVERIFY(viewer->RichEditSourceView->toPlainText().contains("   Modules with number of statements more than 20 "));
    QVERIFY(viewer->RichEditSourceView->toPlainText().contains("BATCH/ORDBATCH.met"));
    // The progress panel is hidden again once ranking finishes.
    QVERIFY(w->PanelProgress->isHidden());
}

void TestResultsWindow::rankDeficiencies()
{
    TAuditShell shell;
    QVERIFY(shell.start());
    TfrmOstrinMain *w = shell.w();
    // Found by object name, like the other buttons, so renaming the object breaks the lookup.
    auto *button = w->findChild<QPushButton *>("BitBtnDeficiencyRanking");
    QVERIFY(button && !button->isHidden());
    button->click();
    QVERIFY2(QFileInfo::exists(shell.out + "/Rule Violations.txt"), qPrintable(w->MyStB->LastMessage()));
    QCOMPARE(shell.pages(), QStringList{"Rule Violations.txt"});
    // Without reports in component folders nothing is written.
    QVERIFY(QDir(shell.out + "/Defis").removeRecursively());
    QVERIFY(QFile::remove(shell.out + "/Rule Violations.txt"));
    // The second run goes through the action rather than the button and must fail with the
    // status-bar message, writing nothing.
    w->ActDeficiencyRanking->trigger();
    QCOMPARE(w->MyStB->LastMessage(), QString("No deficiency files found in output directory"));
    QVERIFY(!QFileInfo::exists(shell.out + "/Rule Violations.txt"));
}

void TestResultsWindow::resetOutput_data()
{
    QTest::addColumn<int>("answer");
    // mbNone means no answer is scripted, because the root-folder row expects to be refused before
    // any question is asked.
    QTest::addColumn<QString>("outputDir");   // empty: the job's own
    QTest::newRow("confirmed") << int(mbYes) << "";
    QTest::newRow("declined") << int(mbNo) << "";
    QTest::newRow("root folder refused") << int(mbNone) << "/";
}

// "Reset output" names what goes, removes it on Yes and keeps the job file.
void TestResultsWindow::resetOutput()
{
    TAuditShell shell;
    QVERIFY(shell.start());
    TfrmOstrinMain *w = shell.w();
    QVERIFY(writeBytes(shell.out + "/ACME_ORDERS.jtvl", "job"));
    QVERIFY(writeBytes(shell.out + "/last.xml", "<x/>"));
    auto *button = w->findChild<QPushButton *>("BitBtnRestartProject");
    QVERIFY(button && !button->isHidden());
    QCOMPARE(button->text(), QString("Reset output"));
    QFETCH(int, answer);
    QFETCH(QString, outputDir);
    if (!outputDir.isEmpty())
        w->Job->SetOutputDirectory(outputDir);
    if (answer != mbNone)
        shell.t.dialogs().answerMessage(answer);
    button->click();
    const QList<TAskedDialog> asked = shell.t.dialogs().messages();
    // Three of the files expected to go. The question counts 5: last.xml plus the two Metrics and
    // two Defis reports written by start().
    const QStringList files{"last.xml", "Metrics/BATCH/ORDBATCH.met", "Defis/BATCH/ORDRPT.def"};
    if (answer == mbNone) {
        QVERIFY(asked.isEmpty());
        QVERIFY2(w->MyStB->LastMessage().startsWith("Reset output refused: the output directory is the root folder"),
                 qPrintable(w->MyStB->LastMessage()));
    } else {
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().type, TMsgDlgType::Warning);
        // Exactly one warning, whose text starts with the count of 5 and lists full paths, each
        // after "\r\n".
        QVERIFY(asked.first().text.startsWith("You are going to reset your job to it's initial state.\r\nYou have  5 files"));
        QVERIFY(asked.first().text.contains("\r\n" + shell.out + "/last.xml"));
        QVERIFY(!asked.first().text.contains(".jtvl"));
    }
    for (const QString &f : files)
        QCOMPARE(QFileInfo::exists(shell.out + "/" + f), answer != mbYes);
    QVERIFY(QFileInfo::exists(shell.out + "/ACME_ORDERS.jtvl"));
    // Even on Yes the job file and the output directory itself remain.
    QVERIFY(QFileInfo(shell.out).isDir());
}

// Widgets need a full application, so this uses QTEST_MAIN, unlike the other two test programs.
QTEST_MAIN(TestResultsWindow)
#include "tst_resultswindow.moc"
