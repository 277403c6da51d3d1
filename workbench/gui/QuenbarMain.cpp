/*
 * Builds and runs the main window of the workbench. FormCreate puts together the widgets, then the
 * actions and menus, then the job (TReuseJob) with its source list, and then the runner, in that
 * order because each step uses what the one before it made. FormShow loads settings and either
 * opens a job named on the command line or starts a new one, and it may queue an unattended run.
 * Every user command passes through RunCommand and gate before it runs: gate refuses most commands
 * while a batch is running and checks the names and output directory for the FileCollect and
 * Generate categories. The job owns the job state and tells the window about changes through its
 * signals, which showJob reflects into the widgets.
 */
#include "QuenbarMain.h"


#include "AboutBoxDlg.h"
#include "CommandDispatch.h"
#include "DesktopStarter.h"
#include "ConverterRun.h"
#include "DialogService.h"
#include "DropFilesHandler.h"
#include "Errors.h"
#include "FindDirectoryFrame.h"
#include "FindExecFrame.h"
#include "FolderGuard.h"
#include "LayoutHelpers.h"
#include "MyStatusBar.h"
#include "NamesDrag.h"
#include "OstrinMain.h"
#include "ScopeGuard.h"
#include "ProgressQuenbar.h"
#include "CrossrefReport.h"
#include "Kereso.h"
#include "RepositoryBrowser.h"
#include "ScriptGenerator.h"
#include "QuenbarDB.h"
#include "SharedRoutinesCommon.h"
#include "SimpleViewerFrame.h"
#include "SourceList.h"
#include "SourceListView.h"
#include "StreamToIni.h"
#include "StringListHolder.h"
#include "ViewerCommands.h"
#include "ViewerPages.h"
#include "TextFile.h"
#include "WidgetRoutines.h"
#include "WsdlGenerator.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Key of the dynamic property that makeAction stores on each action. gate reads it to decide what
// is allowed during a batch and what needs checking, and applyShowAdvanced reads it to find every
// "ExtraActions" action in all top-level windows.
const char *const kCategory = "Category";

} // namespace

// The whole window is built here through FormCreate. The base class keeps the arguments and the
// program path, which FormCreate later parses (m_args) and hands to settings (m_programPath).
TfrmQuenbarMain::TfrmQuenbarMain(const QStringList &args, QWidget *parent, const QString &programPath)
    : TMainWindowBase(args, parent, programPath)
{
    setObjectName(QStringLiteral("frmQuenbarMain"));
    FormCreate();
}

TfrmQuenbarMain::~TfrmQuenbarMain()
{
    // The pickers report a focus leaving them while the children are being
    // destroyed, after this window's own members are gone.
    for (TFrameFindDirectory *f : findChildren<TFrameFindDirectory *>()) {
        f->OnBeforeCheck = nullptr;
        f->OnDirectoryChanged = nullptr;
    }
    // Same as for the directory pickers: the executable pickers' callbacks point into this window,
    // so they are cleared before the child destructors can call them.
    for (TFrameFindexec *f : findChildren<TFrameFindexec *>()) {
        f->OnFind = nullptr;
        f->OnProgramChanged = nullptr;
    }
}

void TfrmQuenbarMain::buildRunner()
{
    // The runner works on the job, so Job must already exist; FormCreate calls this last for that
    // reason.
    Runner = std::make_unique<TConverterRun>(*Job);
    bind(ActRunCSVToWSDL, [this] { Runner->ActRunCSVToWSDL(); });
    bind(ActRunTool, [this] { Runner->ActRunTool(); });
    // Starts disabled. showJob later turns it on or off from Job->CancelRunEnabled() whenever the
    // job reports a change.
    ActCancelRun->setEnabled(false);
    bind(ActGenerateWSDL, [this] {
        // The generate actions do nothing until setDataModule has provided a data module.
        if (m_dm)
            GenerateWSDL(*m_dm, OutputDirectory(), MyStB);
    });
    bind(ActGenerateASR, [this] {
        if (m_dm)
            GenerateASR(*m_dm, OutputDirectory(), MyStB);
    });
}

void TfrmQuenbarMain::ImportWsdlDocument(const QString &path)
{
    Job->ImportWsdlDocument(path);
}

void TfrmQuenbarMain::GenerateAllInterfaces()
{
    Job->GenerateAllInterfaces();
}

int TfrmQuenbarMain::autoRunStatus() const
{
    // Exit status for an unattended run: 1 if the status bar recorded at least one error, 0
    // otherwise.
    return MyStB->ErrorsReported() > 0 ? 1 : 0;
}

void TfrmQuenbarMain::RunAutoImport()
{
    // The job runs itself; the window only shows it and saves its own state
    // with it. The run first passes the gate of its command, which checks
    // the names and the output directory as a click would.
    Job->SaveJob = [this] { SaveJob(false); };
    int status = 1;
    const bool ran = RunCommand(MyStB, [this, &status] {
        // The inner RunCommand keeps a failed gate from ending the outer command. A refused gate
        // only leaves admitted false, and the status then comes from the errors the gate reported.
        const bool admitted = RunCommand(MyStB, [this] { gate(ActRunCSVToWSDL); });
        // "Reuse" first analyses the sources in the hosted shell, as "Call Mireth program to analyse sources" does.
        status = !admitted       ? autoRunStatus()
                 : m_autoRunReuse ? Job->RunUnattendedReuse(*Runner, m_programPath)
                                  : Job->RunUnattendedImport(*Runner);
    });
    if (!ran)
        status = 1;   // nothing escapes an unattended run: it ends with its message and a failure
    Job->SaveJob = nullptr;
    // The job is marked unmodified so that no "save changes?" question comes up during close,
    // since nobody is there to answer it.
    RunCommand(MyStB, [this] { Job->SetModified(false); });
    // m_closing makes closeEvent skip FormCloseQuery, so neither a running batch nor an open
    // viewer page can keep the window open. autoRunFinished is emitted only after close() has
    // returned.
    m_closing = true;
    close();
    emit autoRunFinished(status);
}

// ---- Building the window -------------------------------------------------

QAction *TfrmQuenbarMain::makeAction(const char *name, const QString &category, const QString &caption,
                                     const QKeySequence &shortcut, void (TfrmQuenbarMain::*handler)())
{
    // Creates an action, records its category in the kCategory property, and adds it both to the
    // window and to the Actions list.
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setProperty(kCategory, category);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        // WindowShortcut keeps the key active anywhere in this window, not only on one widget.
        a->setShortcutContext(Qt::WindowShortcut);
    }
    if (handler) {
        // A triggered action first passes gate and only then calls its member handler. Both run
        // inside RunCommand, so a failure in either ends up on the status bar and not in the event
        // loop.
        connect(a, &QAction::triggered, this, [this, a, handler] {
            RunCommand(MyStB, [this, a, handler] {
                gate(a);
                (this->*handler)();
            });
        });
    } else {
        // Disabled until its command is bound: bind() here, or the repository
        // view for its context menus.
        a->setEnabled(false);
    }
    // Adding the action to the window is what makes its shortcut work even when it is on no menu.
    addAction(a);
    Actions << a;
    return a;
}

// Enables the action and attaches a command that runs behind the same gate as makeAction's
// handlers. Only actions created with a null handler are bound, so none of them gets two triggers.
void TfrmQuenbarMain::bind(QAction *action, std::function<void()> command)
{
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, [this, action, command] {
        // The outer lambda holds its own copy of command for as long as the connection lives. The
        // inner lambda borrows that copy by reference only while RunCommand runs.
        RunCommand(MyStB, [this, action, &command] {
            gate(action);
            command();
        });
    });
}

void TfrmQuenbarMain::buildJob()
{
    // These hooks let the source list report, show progress, update the window and measure text
    // without knowing about the window. TextWidth measures in the font of the file list view.
    TSourceListHooks h;
    h.Reporter = MyStB;
    h.Progress = m_progress;
    h.CheckJobNames = [this] {
        // Clearing the job name makes GetJobName derive it again from the current product and
        // system names.
        Job->SetJobName(QString());
        SetJobName(GetJobName());
    };
    h.MarkModified = [this] { SetModified(true); };
    h.ShowRecalculate = [this](bool visible) { ActCalculateCommonRootStrict->setVisible(visible); };
    h.TextWidth = [this](const QString &text) { return TextPixelWidth(text, CheckListBoxSelectedFiles->font()); };
    h.ShowBusy = [](bool busy) { ShowBusyCursor(busy); };
    // Settings and the two string list holders must exist before this point, so FormCreate runs
    // buildUi and creates Settings first. Sources points into the job and is valid only as long as
    // the job lives.
    Job = std::make_unique<TReuseJob>(*Settings, MyStB, STLHCentral_Name, STLHCentral_Other, h);
    Sources = &Job->Sources();
    connect(Job.get(), &TReuseJob::Changed, this, &TfrmQuenbarMain::showJob);
    // A run marks the job modified: saving becomes possible again.
    connect(Job.get(), &TReuseJob::ModifiedChanged, ActSaveProject, &QAction::setEnabled);
    connect(Job.get(), &TReuseJob::NamesPageWanted, this, [this] { PageControlMain->setCurrentWidget(TabSheetNames); });
    connect(Job.get(), &TReuseJob::BusyChanged, this, [](bool on) { ShowBusyCursor(on); });
    connect(Job.get(), &TReuseJob::WatchingChanged, this, [](bool on) { ShowBusyCursor(on, Qt::BusyCursor); });
    // The job can ask for the output directory field's leave handling. The field is marked
    // modified first so that the leave handling treats it as a user edit.
    Job->OnLeaveOutputDirectory = [this] {
        FrameFindDirectoryOutputDir->Edit->setModified(true);
        FrameFindDirectoryOutputDirEditExit();
    };
    Job->OnViewProductLog = [this] { ActViewProductLogExecute(); };
    // The user's edits go to the job as they are made; the job is the
    // connections' context, so none reaches it once it is gone.
    connect(EditProductName, &QLineEdit::textChanged, Job.get(), &TReuseJob::SetProductName);
    connect(EditSystemName, &QLineEdit::textChanged, Job.get(), &TReuseJob::SetSystemName);
    connect(FrameFindDirectoryOutputDir->Edit, &QLineEdit::textChanged, Job.get(),
            [this] { Job->SetOutputDirectory(FrameFindDirectoryOutputDir->DirectoryWithoutDelimiter()); });
    connect(NewFileNames, &QPlainTextEdit::textChanged, Job.get(),
            [this] { Job->SetNewFileNames(TextFile::splitLines(NewFileNames->toPlainText())); });
    connect(Longextensions, &QPlainTextEdit::textChanged, Job.get(),
            [this] { Job->SetLongExtensions(TextFile::splitLines(Longextensions->toPlainText())); });
    // Choice 1 is the procedural-languages program and choice 2 the object oriented one, following
    // the labels the two frames get in buildUi.
    connect(FrameFindexecWSDLProc->Edit, &QLineEdit::textChanged, Job.get(), [this](const QString &t) { Job->SetConverterChoice(1, t); });
    connect(FrameFindexecWSDLObjt->Edit, &QLineEdit::textChanged, Job.get(), [this](const QString &t) { Job->SetConverterChoice(2, t); });
}

void TfrmQuenbarMain::showJob()
{
    // The window keeps its own title until the job has a caption.
    if (!Job->Caption().isEmpty() && windowTitle() != Job->Caption())
        setWindowTitle(Job->Caption());
    if (!Job->ApplicationTitle().isEmpty() && QGuiApplication::applicationDisplayName() != Job->ApplicationTitle())
        QGuiApplication::setApplicationDisplayName(Job->ApplicationTitle());
    // Setting text that is already there would still fire textChanged, and the connections in
    // buildJob would send it back to the job. The comparison stops that echo and leaves the cursor
    // where it is.
    const auto showLines = [](QPlainTextEdit *memo, const QStringList &lines) {
        if (TextFile::splitLines(memo->toPlainText()) != lines)
            memo->setPlainText(lines.join(u'\n'));
    };
    showLines(NewFileNames, Job->NewFileNames());
    showLines(Longextensions, Job->LongExtensions());
    ActCancelRun->setEnabled(Job->CancelRunEnabled());
    ActViewProductLog->setEnabled(Job->LogViewsEnabled());
    ActViewConsoleLog->setEnabled(Job->LogViewsEnabled());
}

void TfrmQuenbarMain::setCaption(const QString &caption)
{
    // The caption is kept in the job too, so later captions can be built from windowTitle() (see
    // StartJob and LoadJob).
    Job->SetCaption(caption);
    setWindowTitle(caption);
}

void TfrmQuenbarMain::buildSourceList()
{
    // The view wraps the list widget around the job's source list. Sources must already be set,
    // which buildJob does.
    SourcesView = new TSourceListView(CheckListBoxSelectedFiles, Sources);
    connect(Sources, &TSourceList::CommonRootChanged, EditCommonRoot, &QLineEdit::setText);
    connect(Sources, &TSourceList::DepthChanged, LabelDepth,
            [this](int depth) { LabelDepth->setText(QString::number(depth)); });
    // The title keeps its text and only its count changes: for example "Source files of the
    // project (0)" becomes the caption with 12 when the list reports 12 entries.
    connect(Sources, &TSourceList::GroupCaptionChanged, GroupBoxSelectedFiles, [this](int count) {
        GroupBoxSelectedFiles->setTitle(TSourceList::CountCaption(GroupBoxSelectedFiles->title(), count));
    });

    bind(ActAddfiles, [this] { Sources->AddFilesFromDialog(); });
    bind(ActAddDirectories, [this] { Sources->AddFolderFromDialog(); });
    bind(ActRemoveFiles, [this] { Sources->RemoveUncheckedFiles(); });
    bind(ActSelectAll, [this] { SourcesView->SelectAll(sender()); });
    bind(ActUnselectAll, [this] { SourcesView->UnselectAll(sender()); });
    bind(ActToggleSelect, [this] { SourcesView->ToggleSelect(sender()); });
    bind(ActCalculateCommonRoot, [this] { Sources->CalculateCommonRoot(false); });
    bind(ActCalculateCommonRootStrict, [this] { Sources->CalculateCommonRoot(true); });
    bind(ActRefresh, [this] { Sources->RefreshSourceList(); });
    // Clicking a check mark works like the user choosing "Analyze component/modul structure", gate
    // included.
    connect(Sources, &TSourceList::CheckMarkClicked, ActCalculateCommonRoot, &QAction::trigger);
    connect(CheckListBoxSelectedFiles, &QAbstractItemView::doubleClicked, this, [this] {
        RunCommand(MyStB, [this] { SourcesView->ToggleSelect(CheckListBoxSelectedFiles); });
    });
    // Dropped files pass the same gate as "Add files" before the list takes them, so they need
    // valid names and an output directory too. The handler is used for the group box and for both
    // add buttons.
    const auto dropped = [this](QObject *, const QStringList &names) {
        gate(ActAddfiles);
        Sources->DropFiles(names);
    };
    new TDropFilesHandler(GroupBoxSelectedFiles, dropped);
    new TDropFilesHandler(BitBtnAddFiles, dropped);
    new TDropFilesHandler(BitBtnAddDirectories, dropped);
}

void TfrmQuenbarMain::setProgressWindow(TfrmProgressQuenbar *progress)
{
    // The job gets the same window, so the window's own progress steps (as in
    // ActRestartProjectExecute) and the job's steps show in one place.
    m_progress = progress;
    Job->SetProgress(progress);
}

void TfrmQuenbarMain::setDataModule(TDM *dm)
{
    m_dm = dm;
    Job->SetDataModule(dm);
    // A null module is only passed on to the job. The repository view is built once: a later call
    // with another module updates m_dm and the job but keeps the view made for the first one.
    if (!dm || WSDLView)
        return;
    // The repository view, its search window and its report follow the data module.
    frmKereso = new TfrmKereso(*dm, this);
    QRfrm_Crossref = new TQRfrm_Crossref(this);
    WSDLView = new TFrameWSDLView(*dm, frmKereso, QRfrm_Crossref, TabSheetWSDLView);
    WSDLView->setObjectName(QStringLiteral("FrameWSDLView"));
    // The layout created for this page in buildUi is the one this call fills.
    TabSheetWSDLView->layout()->addWidget(WSDLView);
    WSDLView->SetStatusBar(MyStB);
    WSDLView->SetContextActions(ActCrossreferenceInterfaces, ActCrossreferenceOperations, ActCrossreferenceInputsOutputs,
                                ActCrossReferenceParameters, ActGenerateWSDL, ActGenerateASR);
    // m_lastPage keeps track of the page being left, so the repository view gets LeavePage when
    // the user moves off its tab and EnterPage, with the current output directory, when the user
    // moves onto it. Selecting the same page again does nothing.
    connect(PageControlMain, &QTabWidget::currentChanged, this, [this] {
        QWidget *page = PageControlMain->currentWidget();
        if (page == m_lastPage)
            return;
        MyStB->ClearMessage();
        if (m_lastPage == TabSheetWSDLView)
            WSDLView->LeavePage();
        m_lastPage = page;
        if (page == TabSheetWSDLView)
            RunCommand(MyStB, [this] { WSDLView->EnterPage(OutputDirectory()); });
    });
}

void TfrmQuenbarMain::buildActions()
{
    // Category names used by gate and applyShowAdvanced: "Viewer" actions stay usable during a
    // batch, "FileCollect" and "Generate" check the names and output directory first, and
    // "ExtraActions" are shown only in advanced mode.
    const QString P = QStringLiteral("Project"), F = QStringLiteral("FileCollect"), G = QStringLiteral("Generate"),
                  V = QStringLiteral("Viewer"), H = QStringLiteral("Help"), X = QStringLiteral("ExtraActions"),
                  O = QStringLiteral("Output");
    using K = QKeySequence;
    using M = TfrmQuenbarMain;
    ActNewProject = makeAction("ActNewProject", P, QStringLiteral("New job"), K(QStringLiteral("Ctrl+N")), &M::ActNewProjectExecute);
    ActOpenProject = makeAction("ActOpenProject", P, QStringLiteral("&Open existing job"), K(QStringLiteral("Ctrl+O")), &M::ActOpenProjectExecute);
    ActSaveProject = makeAction("ActSaveProject", P, QStringLiteral("&Save "), K(QStringLiteral("Ctrl+S")), &M::ActSaveProjectExecute);
    ActSaveProjectAs = makeAction("ActSaveProjectAs", P, QStringLiteral("Save job as..."), K(), &M::ActSaveProjectAsExecute);
    ActCloseAll = makeAction("ActCloseAll", P, QStringLiteral("&Exit"), K(), &M::ActCloseAllExecute);
    ActAddfiles = makeAction("ActAddfiles", F, QStringLiteral("Add &files to the job"), K(QStringLiteral("Ctrl+B")), nullptr);
    ActAddDirectories = makeAction("ActAddDirectories", F, QStringLiteral("Add complete directories "), K(QStringLiteral("Ctrl+A")), nullptr);
    ActRemoveFiles = makeAction("ActRemoveFiles", F, QStringLiteral("Remove &unchecked list items"), K(), nullptr);
    ActUnselectAll = makeAction("ActUnselectAll", F, QStringLiteral("&Unselect all of the items"), K(QStringLiteral("Alt+U")), nullptr);
    ActSelectAll = makeAction("ActSelectAll", F, QStringLiteral("Select &all items in the list"), K(QStringLiteral("Alt+A")), nullptr);
    ActToggleSelect = makeAction("ActToggleSelect", F, QStringLiteral("&Reverse the selection"), K(QStringLiteral("Alt+R")), nullptr);
    ActCalculateCommonRoot = makeAction("ActCalculateCommonRoot", F, QStringLiteral("Analyze component/modul structure"), K(), nullptr);
    ActCalculateCommonRootStrict = makeAction("ActCalculateCommonRootStrict", F, QStringLiteral("Recalculate modular structure"), K(), nullptr);
    ActRestartProject = makeAction("ActRestartProject", F, QStringLiteral("Reset output"), K(), &M::ActRestartProjectExecute);
    ActCallMireth = makeAction("ActCallMireth", F, QStringLiteral("Call Mireth program to analyse sources"), K(), &M::ActCallMirethExecute);
    ActRefresh = makeAction("ActRefresh", F, QStringLiteral("Refresh"), K(), nullptr);
    ActRunCSVToWSDL = makeAction("ActRunCSVToWSDL", G, QStringLiteral("Import marked CSV/WSDL files"), K(), nullptr);
    ActRunTool = makeAction("ActRunTool", G, QStringLiteral("&Start tool"), K(QStringLiteral("Ctrl+G")), nullptr);
    ActCancelRun = makeAction("ActCancelRun", G, QStringLiteral("Skip the rest of processing (&Cancel run)"), K(QStringLiteral("Ctrl+C")), &M::ActCancelRunExecute);
    ActViewGeneral = makeAction("ActViewGeneral", V, QStringLiteral("Open a file in the general internal viewer"), K(QStringLiteral("Ctrl+W")), &M::ActViewGeneralExecute);
    ActViewNotepad = makeAction("ActViewNotepad", V, QStringLiteral("Call external editor"), K(), &M::ActViewNotepadExecute);
    ActViewProductLog = makeAction("ActViewProductLog", V, QStringLiteral("View product log (<Productname>.log)"), K(QStringLiteral("Ctrl+L")), &M::ActViewProductLogExecute);
    ActViewConsoleLog = makeAction("ActViewConsoleLog", V, QStringLiteral("View console log from the last run"), K(), &M::ActViewConsoleLogExecute);
    ActViewParameters = makeAction("ActViewParameters", V, QStringLiteral("ActViewParameters"), K(), &M::ActViewParametersExecute);
    ActCloseTab = makeAction("ActCloseTab", V, QStringLiteral("Close current page"), K(QStringLiteral("Ctrl+F4")), &M::ActCloseTabExecute);
    ActCloseAllPages = makeAction("ActCloseAllPages", V, QStringLiteral("Close all editor pages"), K(), &M::ActCloseAllPagesExecute);
    ActSelectFont = makeAction("ActSelectFont", V, QStringLiteral("Select font for the viewer"), K(), &M::ActSelectFontExecute);
    ActEditCopy = makeAction("ActEditCopy", V, QStringLiteral("&Copy"), K(), &M::ActEditCopyExecute);
    ActEditSelectAll = makeAction("ActEditSelectAll", V, QStringLiteral("Select &All"), K(), &M::ActEditSelectAllExecute);
    // Ctrl+C is also "Cancel run" for the whole window: copying holds it only
    // on the viewer, where the text itself takes it first anyway.
    removeAction(ActEditCopy);
    // The action reaches the viewer because buildMenus adds it to PageControlViewer's actions, and
    // WidgetWithChildrenShortcut limits the key to that tab widget and its pages.
    ActEditCopy->setShortcut(QKeySequence::Copy);
    ActEditCopy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ActShowAdvanced = makeAction("ActShowAdvanced", H, QStringLiteral("Show extended options"), K(), &M::ActShowAdvancedExecute);
    ActWriteINIFile = makeAction("ActWriteINIFile", X, QStringLiteral("Save initialisation parameters"), K(), &M::ActWriteINIFileExecute);
    ActDeleteFilesAfter = makeAction("ActDeleteFilesAfter", X, QStringLiteral("Delete copied files after run from temporary input directory"), K(), nullptr);
    ActAbout = makeAction("ActAbout", H, QStringLiteral("About"), K(), &M::ActAboutExecute);
    ActHelpShell = makeAction("ActHelpShell", H, QStringLiteral("Help on Ostrin shell"), K(), &M::ActHelpShellExecute);
    ActCrossreferenceInterfaces = makeAction("ActCrossreferenceInterfaces", O, QStringLiteral("Show crossreference"), K(), nullptr);
    ActCrossreferenceOperations = makeAction("ActCrossreferenceOperations", O, QStringLiteral("Show crossreference"), K(), nullptr);
    ActCrossreferenceInputsOutputs = makeAction("ActCrossreferenceInputsOutputs", O, QStringLiteral("Show crossreference"), K(), nullptr);
    ActCrossReferenceParameters = makeAction("ActCrossReferenceParameters", O, QStringLiteral("Show crossreference"), K(), nullptr);
    ActGenerateWSDL = makeAction("ActGenerateWSDL", O, QStringLiteral("Generate WSDL"), K(), nullptr);
    ActGenerateASR = makeAction("ActGenerateASR", O, QStringLiteral("Generate ASR"), K(), nullptr);

    // Advanced mode stays hidden until FormShow makes it visible from the command line. Save stays
    // disabled until the job is modified.
    ActShowAdvanced->setCheckable(true);
    ActShowAdvanced->setVisible(false);
    ActCancelRun->setEnabled(false);
    ActSaveProject->setEnabled(false);
    ActDeleteFilesAfter->setCheckable(true);
}

void TfrmQuenbarMain::buildMenus()
{
    // Menus only show existing actions, so buildActions must run first. The extra entries created
    // here forward their triggers to those actions.
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    m_menuFile = bar->addMenu(QStringLiteral("&File"));
    m_menuFile->addActions({ActOpenProject, ActNewProject, ActSaveProject, ActSaveProjectAs});
    m_menuFile->addSeparator();
    m_menuFile->addAction(ActCloseAll);
    QMenu *actions = bar->addMenu(QStringLiteral("&Actions"));
    actions->addActions({ActAddfiles, ActAddDirectories, ActRunCSVToWSDL, ActRestartProject, ActCancelRun});
    actions->addSeparator();
    QAction *showAll = actions->addAction(QStringLiteral("Show all actions"));
    showAll->setCheckable(true);
    // The "Show all actions" entry copies the visibility and check state of ActShowAdvanced
    // whenever that action changes, and a click on it is passed on as a trigger.
    connect(ActShowAdvanced, &QAction::changed, showAll, [this, showAll] {
        showAll->setVisible(ActShowAdvanced->isVisible());
        showAll->setChecked(ActShowAdvanced->isChecked());
    });
    connect(showAll, &QAction::triggered, ActShowAdvanced, &QAction::trigger);
    showAll->setVisible(false);
    actions->addAction(ActWriteINIFile);
    QMenu *viewers = bar->addMenu(QStringLiteral("&Viewers/Editors"));
    viewers->addActions({ActViewGeneral, ActViewNotepad});
    QMenu *logs = bar->addMenu(QStringLiteral("&Logs"));
    logs->addActions({ActViewProductLog, ActViewConsoleLog});
    // The parameter file of the last converter run.
    QAction *showXml = logs->addAction(QStringLiteral("Show XML parameter file in a viewer tab"));
    connect(showXml, &QAction::triggered, ActViewParameters, &QAction::trigger);
    QMenu *help = bar->addMenu(QStringLiteral("Help"));
    help->addAction(ActHelpShell);
    // "Contents" and "Topic Search" both open the same help through ActHelpShell.
    QAction *contents = help->addAction(QStringLiteral("&Contents"));
    connect(contents, &QAction::triggered, ActHelpShell, &QAction::trigger);
    QAction *topics = help->addAction(QStringLiteral("&Topic Search"));
    connect(topics, &QAction::triggered, ActHelpShell, &QAction::trigger);
    help->addSeparator();
    help->addAction(ActAbout);

    // With ActionsContextMenu, right-clicking the file list or the viewer tabs shows the actions
    // added to that widget.
    CheckListBoxSelectedFiles->setContextMenuPolicy(Qt::ActionsContextMenu);
    CheckListBoxSelectedFiles->addActions(
        {ActAddfiles, ActAddDirectories, ActRemoveFiles, ActToggleSelect, ActSelectAll, ActUnselectAll});
    PageControlViewer->setContextMenuPolicy(Qt::ActionsContextMenu);
    PageControlViewer->addActions(
        {ActCloseTab, ActCloseAllPages, ActViewGeneral, ActViewProductLog, ActViewConsoleLog, ActEditCopy,
         ActEditSelectAll, ActSelectFont});
}

void TfrmQuenbarMain::buildUi()
{
    // Only widgets are made here; actions do not exist yet. Anything that needs an action
    // (buttons, context menus, bindings) is wired up later in FormCreate.
    buildMainFrame();

    // "Names and datasets"
    const TNamesPage namesPage = buildNamesPage();
    QVBoxLayout *left = namesPage.left;
    QGridLayout *names = namesPage.names;
    EditProductName = new QLineEdit(GroupBoxNames);
    EditProductName->setObjectName(QStringLiteral("EditProductName"));
    // Both name fields are limited to ReuseJob::MaxNameLength characters. The tooltips state 8.
    EditProductName->setMaxLength(ReuseJob::MaxNameLength);
    EditProductName->setToolTip(QStringLiteral("The name of the product to be processed (Max. 8 characters)"));
    EditSystemName = new QLineEdit(GroupBoxNames);
    EditSystemName->setObjectName(QStringLiteral("EditSystemName"));
    EditSystemName->setMaxLength(ReuseJob::MaxNameLength);
    EditSystemName->setToolTip(QStringLiteral("The name of the system to be processed (Max. 8 characters)"));
    auto *labelProduct = new QLabel(QStringLiteral("Product name"), GroupBoxNames);
    labelProduct->setObjectName(QStringLiteral("LabelProductName"));
    auto *labelSystem = new QLabel(QStringLiteral("System name"), GroupBoxNames);
    labelSystem->setObjectName(QStringLiteral("LabelSystemName"));
    names->addWidget(labelProduct, 0, 0);
    names->addWidget(EditProductName, 0, 1);
    names->addWidget(labelSystem, 1, 0);
    names->addWidget(EditSystemName, 1, 1);
    left->addWidget(GroupBoxNames);

    GroupBoxDataSets = new QGroupBox(QStringLiteral("Data set definitions"), PanelBozomek);
    GroupBoxDataSets->setObjectName(QStringLiteral("GroupBoxDataSets"));
    GroupBoxDataSets->setAcceptDrops(true);
    auto *sets = new QVBoxLayout(GroupBoxDataSets);
    FrameFindDirectoryOutputDir = new TFrameFindDirectory(GroupBoxDataSets);
    FrameFindDirectoryOutputDir->setObjectName(QStringLiteral("FrameFindDirectoryOutputDir"));
    FrameFindDirectoryOutputDir->LabelCaption->setText(QStringLiteral("Output directory"));
    sets->addWidget(FrameFindDirectoryOutputDir);
    auto *commonRow = new QHBoxLayout;
    auto *labelCommon = new QLabel(QStringLiteral("Common root"), GroupBoxDataSets);
    labelCommon->setObjectName(QStringLiteral("LabelCommonRoot"));
    labelCommon->setText(QStringLiteral("Assumed \"System\" directory"));
    EditCommonRoot = new QLineEdit(GroupBoxDataSets);
    EditCommonRoot->setObjectName(QStringLiteral("EditCommonRoot"));
    EditCommonRoot->setReadOnly(true);
    LabelDepth = new QLabel(GroupBoxDataSets);
    LabelDepth->setObjectName(QStringLiteral("LabelDepth"));
    commonRow->addWidget(labelCommon);
    commonRow->addWidget(EditCommonRoot, 1);
    commonRow->addWidget(LabelDepth);
    sets->addLayout(commonRow);
    left->addWidget(GroupBoxDataSets);

    auto *jobButtons = new QWidget(PanelBozomek);
    jobButtons->setObjectName(QStringLiteral("PanelJobButtons"));
    auto *buttons = new QGridLayout(jobButtons);
    // Bound to their actions once those exist (FormCreate).
    int b = 0;
    // Eight buttons go into a two-column grid by index b: row b / 2 and column b % 2. For example
    // b = 5, "ButtonCallMireth", lands in row 2, column 1. FormCreate finds them again by name, so
    // the names must stay "Button" plus the action name without "Act".
    for (const char *name : {"ButtonNewProject", "ButtonOpenProject", "ButtonSaveProject", "ButtonSaveProjectAs",
                             "ButtonRestartProject", "ButtonCallMireth", "ButtonRunCSVToWSDL", "ButtonCancelRun"}) {
        auto *button = new QPushButton(jobButtons);
        button->setObjectName(QLatin1String(name));
        buttons->addWidget(button, b / 2, b % 2);
        ++b;
    }
    left->addWidget(jobButtons);

    // The two helper editors stay hidden until advanced mode is switched on (applyShowAdvanced).
    // Their text is sent to the job line by line through the connections in buildJob.
    PageControlHelper = new QTabWidget(PanelBozomek);
    PageControlHelper->setObjectName(QStringLiteral("PageControlHelper"));
    NewFileNames = new QPlainTextEdit;
    NewFileNames->setObjectName(QStringLiteral("NewFileNames"));
    Longextensions = new QPlainTextEdit;
    Longextensions->setObjectName(QStringLiteral("Longextensions"));
    PageControlHelper->addTab(NewFileNames, QStringLiteral("NewFileNames"));
    PageControlHelper->addTab(Longextensions, QStringLiteral("Longextensions"));
    PageControlHelper->hide();
    left->addWidget(PageControlHelper, 1);
    left->addStretch();

    QVBoxLayout *right = namesPage.right;
    GroupBoxSelectedFiles = new QGroupBox(PanelLibraries);
    GroupBoxSelectedFiles->setObjectName(QStringLiteral("GroupBoxSelectedFiles"));
    GroupBoxSelectedFiles->setTitle(QStringLiteral("Source files of the project (0)"));
    GroupBoxSelectedFiles->setToolTip(
        QStringLiteral("You can control the processing of you selected files by checking/unchecking them"));
    auto *files = new QVBoxLayout(GroupBoxSelectedFiles);
    CheckListBoxSelectedFiles = new QListView(GroupBoxSelectedFiles);
    CheckListBoxSelectedFiles->setObjectName(QStringLiteral("CheckListBoxSelectedFiles"));
    files->addWidget(CheckListBoxSelectedFiles, 1);
    auto *fileButtons = new QHBoxLayout;
    BitBtnAddFiles = new QPushButton(GroupBoxSelectedFiles);
    BitBtnAddFiles->setObjectName(QStringLiteral("BitBtnAddFiles"));
    BitBtnAddDirectories = new QPushButton(GroupBoxSelectedFiles);
    BitBtnAddDirectories->setObjectName(QStringLiteral("BitBtnAddDirectories"));
    fileButtons->addWidget(BitBtnAddFiles);
    fileButtons->addWidget(BitBtnAddDirectories);
    files->addLayout(fileButtons);
    right->addWidget(GroupBoxSelectedFiles);

    // Both holders are handed to the job in buildJob, and ClearJob empties them. Only the name
    // holder is set to save its objects.
    STLHCentral_Name = new TStringListHolder(this);
    STLHCentral_Name->setObjectName(QStringLiteral("STLHCentral_Name"));
    STLHCentral_Name->SetSaveObjects(true);
    STLHCentral_Other = new TStringListHolder(this);
    STLHCentral_Other->setObjectName(QStringLiteral("STLHCentral_Other"));

    // "Technical parameters"
    TabSheetTech = addMainPage("TabSheetTech", QStringLiteral("Technical parameters"));
    // The technical page starts hidden (see the setPageVisible call below). refreshProgramFields
    // shows it when a program field is not valid, and advanced mode can also show it.
    auto *tech = new QVBoxLayout(TabSheetTech);
    FrameFindexecEditorGeneral = new TFrameFindexec(TabSheetTech);
    FrameFindexecEditorGeneral->setObjectName(QStringLiteral("FrameFindexecEditorGeneral"));
    FrameFindexecEditorGeneral->LabelFindExec->setText(QStringLiteral("External editor && viewer"));
    FrameFindexecWSDLProc = new TFrameFindexec(TabSheetTech);
    FrameFindexecWSDLProc->setObjectName(QStringLiteral("FrameFindexecWSDLProc"));
    FrameFindexecWSDLProc->LabelFindExec->setText(QStringLiteral("Program for procedural languages"));
    FrameFindexecWSDLObjt = new TFrameFindexec(TabSheetTech);
    FrameFindexecWSDLObjt->setObjectName(QStringLiteral("FrameFindexecWSDLObjt"));
    FrameFindexecWSDLObjt->LabelFindExec->setText(QStringLiteral("Program for object oriented languages"));
    // The editor is a convenience: a desktop without one must not hold up a job.
    FrameFindexecEditorGeneral->setOptional(true);
    tech->addWidget(FrameFindexecEditorGeneral);
    tech->addWidget(FrameFindexecWSDLProc);
    tech->addWidget(FrameFindexecWSDLObjt);
    buildSettingsGroup(tech);
    connect(ButtonApplyINI, &QPushButton::clicked, this,
            [this] { RunCommand(MyStB, [this] { ButtonApplyINIClick(); }); });

    // "Internal viewer"
    PageControlViewer = buildViewerPage("PageControlViewer");
    // The viewer pages report on the status bar. The viewer tab is shown when a page opens and
    // hidden again when its last page closes.
    ViewerPages = std::make_unique<TViewerPages>(PageControlViewer, *MyStB);
    ViewerPages->OnShow = [this] { showViewerPage(true); };
    ViewerPages->OnLastPageClosed = [this] { showViewerPage(false); };

    // "WSDL View": the repository grids live here.
    TabSheetWSDLView = addMainPage("TabSheetWSDLView", QStringLiteral("WSDL View"));
    // Left empty here: setDataModule adds the repository view to this layout.
    new QVBoxLayout(TabSheetWSDLView);

    setPageVisible(TabSheetTech, false);

    // Name fields: Enter runs the leave handling; leaving a non-empty field validates it.
    for (QLineEdit *e : {EditProductName, EditSystemName})
        e->installEventFilter(this);
    // textEdited fires only for the user's typing. Text set by code (ClearJob, validateName, form
    // restore) therefore does not mark the job modified here.
    connect(EditProductName, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    connect(EditSystemName, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    // The names drag starts from the names group and is accepted on the data-set group, the output
    // directory frame and its edit field. It can start only when both names are filled in.
    NamesDrag = new TNamesDrag(GroupBoxNames,
                               {GroupBoxDataSets, FrameFindDirectoryOutputDir, FrameFindDirectoryOutputDir->Edit},
                               FrameFindDirectoryOutputDir->Edit);
    NamesDrag->CanStart = [this] { return !EditProductName->text().isEmpty() && !EditSystemName->text().isEmpty(); };
    NamesDrag->OnDropped = [this] { RunCommand(MyStB, [this] { DropNames(); }); };
    setAcceptDrops(true);
    resize(1000, 680);
}

// ---- Start ----------------------------------------------------------------

void TfrmQuenbarMain::FormCreate()
{
    // The order matters: the widgets first, then Settings (the job needs it), the actions (the
    // menus, the job and the bindings use them), the job (it sets Sources), the source list and
    // finally the runner (it needs the job).
    buildUi();
    Settings = std::make_unique<TWorkbenchSettings>(MyStB, m_programPath);
    buildActions();
    buildMenus();
    buildJob();
    buildSourceList();
    buildRunner();
    // The two drop-target buttons carry their actions' captions, mnemonic included.
    BindButtonToAction(BitBtnAddFiles, ActAddfiles, ActAddfiles->text());
    BindButtonToAction(BitBtnAddDirectories, ActAddDirectories, ActAddDirectories->text());
    connect(ButtonWriteINIFile, &QPushButton::clicked, ActWriteINIFile,
            &QAction::trigger);
    // The buttons were made before the actions; bind them now.
    for (QPushButton *button : findChildren<QPushButton *>(QRegularExpression(QStringLiteral("^Button(New|Open|Save|Restart|Call|Run|Cancel)")))) {
        // The action name comes from the button name without its six-character "Button" prefix:
        // "ButtonSaveProjectAs" finds "ActSaveProjectAs". The pattern leaves out
        // ButtonWriteINIFile, which is connected separately above, and ButtonApplyINI.
        QAction *a = findChild<QAction *>(QStringLiteral("Act") + button->objectName().mid(6));
        if (a)
            BindButtonToAction(button, a, a->text().remove(u'&').trimmed());
    }

    hookSettings(*Settings, ActViewConsoleLog, [this] { Job->SetModified(false); }, [this] { showSettingsText(); });
    CommandLine = TWorkbenchCommandLine::parse(m_args);
    // "Reuse" means auto-run with the analysis step first, and "Import" means auto-run without it.
    // m_autoRun is true for both, while m_autoRunReuse is true only for "Reuse".
    m_autoRunReuse = CommandLine.HasAutoRun && SameText(CommandLine.AutoRun.trimmed(), QStringLiteral("Reuse"));
    m_autoRun = m_autoRunReuse
                || (CommandLine.HasAutoRun && SameText(CommandLine.AutoRun.trimmed(), QStringLiteral("Import")));
    if (m_autoRun) {
        // Nobody watches: every question takes the answer that lets the run go on, every report goes to stderr.
        Dialogs::setAutoRun(true);
        MyStB->setEchoToStderr(true);
    }

    RunCommand(MyStB, [this] {
        // Startup steps run inside RunCommand, so a failure is reported on the status bar, where
        // FormShow checks its severity, and does not escape the constructor.
        ActCalculateCommonRootStrict->setVisible(false);   // shown when the list grows
        Row = Settings->Row();
        Settings->LoadSettingsText();
        showSettingsText();
        Settings->ApplySettings(false);
        LoadingJob = false;
        SetModified(false);
        // KindNumber 0 is the kind that also shows the converter fields (see
        // refreshProgramFields), and only for that kind is the tool root worked out from the
        // command line.
        if (Row.KindNumber == 0)
            Settings->DetermineToolRoot(CommandLine);
        JobSaveTime = QDateTime();
        FrameFindDirectoryOutputDir->Reporter = MyStB;
        for (TFrameFindexec *f : findChildren<TFrameFindexec *>())
            f->StatusBar = MyStB;
        // The directory frame calls this before its own check. It is the chance to offer creating
        // a typed folder that does not exist yet.
        FrameFindDirectoryOutputDir->OnBeforeCheck = [this](QObject *) { FrameFindDirectoryOutputDirCreateFolder(); };
        FrameFindDirectoryOutputDir->OnDirectoryChanged = [this](QObject *) {
            SetModified(true);
        };
        ProgramVersion = ProgramVersionString(QStringLiteral("FileVersion"));
        if (CommandLine.Register)
            Settings->RegisterJobFileType();
    });
}

void TfrmQuenbarMain::CheckDesignedLinks()
{
    // The browser's editors and the report read the repository through
    // links made when the windows are built; a window without them would
    // show nothing, so the start records it.
    const bool editorLinked = WSDLView && WSDLView->frmEditorFrame1 && WSDLView->frmEditorFrame1->Table();
    const bool reportLinked = QRfrm_Crossref && QRfrm_Crossref->DataSet();
    if (!editorLinked)
        MyStB->AddError(QStringLiteral("DataSources wanished from frmEditorFrame1"), true);
    if (!reportLinked)
        MyStB->AddError(QStringLiteral("DataSources wanished from QRfrm_Crossref"), true);
    // The third message is added only once, whichever link is missing. All three are added as
    // errors, which FormShow's postFatalStartOnErrors then sees.
    if (!editorLinked || !reportLinked)
        MyStB->AddError(QStringLiteral("Program has to be recompiled"), true);
}

void TfrmQuenbarMain::FormShow()
{
    // The link check has to come before postFatalStartOnErrors, so that missing links stop the
    // start as fatal.
    CheckDesignedLinks();
    if (postFatalStartOnErrors())
        return;
    openPerUserSettings(Row.AppName, ProgramVersion);

    GroupBoxSelectedFiles->setAcceptDrops(true);
    ViewerPages->ReadFontSettings();
    restoreWindowPlace();
    setCaption(Row.AppCaption + QStringLiteral(" - "));
    PageControlMain->setCurrentWidget(TabSheetNames);

    // Severity above 1, or an exception caught by RunCommand, turns this into a fatal start: the
    // window posts that and stops here.
    const bool settingsOk = RunCommand(MyStB, [this] {
        Settings->ApplySettings(true);
        Job->SetModified(false);
    });
    if (!settingsOk || MyStB->Severity() > 1) {
        postFatalStart();
        return;
    }
    RunCommand(MyStB, [this] {
        SetModified(false);
        ActShowAdvanced->setVisible(CommandLine.ShowAdvanced);
        ActShowAdvanced->setChecked(ActShowAdvanced->isVisible() && Settings->DebugMode());
        applyShowAdvanced();
        PageControlMain->setCurrentWidget(TabSheetNames);
        const QFileInfo proj(CommandLine.Proj);
        // A command-line job is opened only if it is an existing file whose suffix, with a dot
        // added in front, matches the job extension: "a.xyz" gives ".xyz". Otherwise a new job is
        // started.
        if (CommandLine.HasProj && proj.isFile() && SameText(QLatin1Char('.') + proj.suffix(), Row.JobExtension)) {
            OpenJobFile(proj.absoluteFilePath());
        } else {
            // With m_userInvoked false, the new job is started as a startup step and not as a user
            // command.
            m_userInvoked = false;
            ActNewProjectExecute();
            m_userInvoked = true;
        }
    });
    PageControlHelper->setCurrentWidget(NewFileNames);
    FitFormToWorkArea(this);
    emit startFinished();
    // The unattended run is queued, so startFinished handlers and the current show handling finish
    // before it begins.
    if (m_autoRun)
        QTimer::singleShot(0, this, [this] { RunAutoImport(); });
}

void TfrmQuenbarMain::WMFatalStart()
{
    // Errors are now shown in message boxes, and the job is marked unmodified so that closing does
    // not ask about saving a job that never started.
    MyStB->setUseMessageBox(true);
    Job->SetModified(false);
    m_fatalStart = true;
    RunCommand(MyStB, [this] { MyStB->AddError(QStringLiteral("Fatal errors during start, application cannot run!"), true); });
    closeAfterFatalStart();
}

// ---- Settings ----------------------------------------------------------------

void TfrmQuenbarMain::showSettingsText()
{
    TMainWindowBase::showSettingsText(*Settings);
}

void TfrmQuenbarMain::takeSettingsText()
{
    // The settings memo is the source of the settings text: saving and applying both go through
    // here first.
    Settings->setText(MemoToolNameDefault->toPlainText());
}

void TfrmQuenbarMain::setProgramDefaults()
{
    // The defaults come from the editor default and the converter settings. The edits are then
    // cleared, so no value from the last job stays in them.
    FrameFindexecEditorGeneral->DefaultName = DefaultEditorName();
    FrameFindexecWSDLProc->DefaultName = Settings->ConverterDefault(QStringLiteral("WSDLProc_Processor"));
    FrameFindexecWSDLObjt->DefaultName = Settings->ConverterDefault(QStringLiteral("WSDLObjt_Processor"));
    for (TFrameFindexec *f : {FrameFindexecEditorGeneral, FrameFindexecWSDLProc, FrameFindexecWSDLObjt})
        f->Edit->clear();
}

void TfrmQuenbarMain::refreshProgramFields(bool validate)
{
    // For any kind other than 0, both converter frames and the import action are hidden. Hidden
    // frames do not count as invalid below.
    const bool workbench = Row.KindNumber == 0;
    FrameFindexecWSDLProc->setVisible(workbench);
    FrameFindexecWSDLObjt->setVisible(workbench);
    ActRunCSVToWSDL->setVisible(workbench);
    if (!validate)
        return;
    bool allValid = true;
    // Validate runs on every frame, even hidden ones. Only a visible frame that is not valid, or
    // not in the Normal edit state, brings up the technical page.
    for (TFrameFindexec *f : {FrameFindexecEditorGeneral, FrameFindexecWSDLProc, FrameFindexecWSDLObjt}) {
        const bool valid = f->Validate() && f->editState() == TFrameFindexec::TEditState::Normal;
        if (!valid && !f->isHidden())
            allValid = false;
    }
    if (!allValid) {
        setPageVisible(TabSheetTech, true);
        PageControlMain->setCurrentWidget(TabSheetTech);
    }
    // The import runs only with both converters at hand.
    const bool convertersValid = FrameFindexecWSDLProc->editState() == TFrameFindexec::TEditState::Normal
                                 && FrameFindexecWSDLObjt->editState() == TFrameFindexec::TEditState::Normal;
    ActRunCSVToWSDL->setEnabled(convertersValid);
}

void TfrmQuenbarMain::ActWriteINIFileExecute()
{
    // Saves the memo text to the settings file and then applies it. ButtonApplyINIClick below
    // applies it without saving.
    takeSettingsText();
    Settings->SaveSettingsText();
    Settings->ApplySettings(true);
    refreshProgramFields(true);
}

void TfrmQuenbarMain::ButtonApplyINIClick()
{
    takeSettingsText();
    Settings->ApplySettings(true);
    refreshProgramFields(true);
}

// ---- Action gate and modified state ----------------------------------------

void TfrmQuenbarMain::runAction(QAction *action)
{
    // Goes through the action's own trigger, so the gate and RunCommand wrapping from makeAction
    // or bind still apply. A null action does nothing.
    if (action)
        action->trigger();
}

void TfrmQuenbarMain::gate(QAction *action)
{
    const QString category = action->property(kCategory).toString();
    // While a batch runs, only Viewer actions, Save, Exit and Cancel are accepted. Every other
    // action gets this error.
    if (Job->BatchRunning() && category != QLatin1String("Viewer") && action != ActSaveProject && action != ActCloseAll
        && action != ActCancelRun) {
        MyStB->ShowError(QStringLiteral("Only viewing,Save,Cancel & Exit are allowed when processing"), false);
    }
    // Collecting files and generating need valid names and an output directory. Every other
    // category only clears the last message.
    if (category == QLatin1String("FileCollect") || category == QLatin1String("Generate"))
        CheckJobNamesAndOutput();
    else
        MyStB->ClearMessage();
}

void TfrmQuenbarMain::CheckJobNamesAndOutput()
{
    // Both names are validated again and the job name is derived anew, so a command always sees
    // the name that matches the fields as they are now.
    ValidateProductName(EditProductName->text());
    ValidateSystemName(EditSystemName->text());
    Job->SetJobName(QString());
    SetJobName(GetJobName());
    if (OutputDirectory().isEmpty()) {
        FrameFindDirectoryOutputDir->Edit->setFocus();
        MyStB->ShowError(QStringLiteral("You have to set the output directory(s) first!"), false);
    }
    MyStB->ClearMessage();
}

void TfrmQuenbarMain::SetModified(bool flag)
{
    // Clearing the flag on a modified job first asks whether to save. Yes enables Save and saves,
    // Cancel reports "Action cancelled", and No drops the changes. Setting the flag to true never
    // asks.
    if (!flag && Job->Modified()) {
        const int answer = Dialogs::message(
            TMsgDlgType::Confirmation,
            QStringLiteral("The current project has been modified \r\nDo you want to save the changes?'"),
            mbYesNoCancel, 0, this);
        if (answer == mbYes) {
            ActSaveProject->setEnabled(true);
            SaveJob(false);
        } else if (answer == mbCancel) {
            MyStB->ShowError(QStringLiteral("Action cancelled"), false);
        }
    }
    Job->SetModified(flag);
    // Save is enabled exactly when the job is modified.
    ActSaveProject->setEnabled(flag);
}

// ---- Names and job name --------------------------------------------------

void TfrmQuenbarMain::validateName(QLineEdit *field, const QString &text, const QString &message)
{
    // "*" clears the name; anything else must be a valid name.
    const QString name = text == QLatin1String("*") ? QString() : text;
    // For example, "*" becomes an empty name and skips the check. Any other text that NameIsValid
    // rejects brings the names page forward and focuses the field before the error is shown.
    if (text != QLatin1String("*") && !ReuseJob::NameIsValid(name)) {
        PageControlMain->setCurrentWidget(TabSheetNames);
        field->setFocus();
        MyStB->ShowError(message, false);
    }
    // Clearing the job name makes GetJobName derive it again from the new name. The field is
    // rewritten only if its text differs, and the job is marked modified either way.
    Job->SetJobName(QString());
    if (field->text() != name)
        field->setText(name);
    SetModified(true);
    MyStB->ClearMessage();
}

void TfrmQuenbarMain::ValidateProductName(const QString &text)
{
    validateName(EditProductName, text, QStringLiteral("Product name missing or incorrect"));
}

void TfrmQuenbarMain::ValidateSystemName(const QString &text)
{
    validateName(EditSystemName, text, QStringLiteral("System name missing or incorrect"));
}

QString TfrmQuenbarMain::GetJobName()
{
    // The job name is derived lazily: only when it is empty, and only after both fields have been
    // validated, because validation may rewrite them.
    if (Job->JobName().isEmpty()) {
        ValidateProductName(EditProductName->text());
        ValidateSystemName(EditSystemName->text());
        Job->SetJobName(ReuseJob::DeriveJobName(EditProductName->text(), EditSystemName->text()));
    }
    return Job->JobName();
}

void TfrmQuenbarMain::SetJobName(const QString &fileName)
{
    // The job takes its name from a file name and updates its caption. ClearJob passes "*" here.
    Job->SetJobNameFromFile(fileName);
    setWindowTitle(Job->Caption());
}

void TfrmQuenbarMain::SetProjectFolder(const QString &folder)
{
    Job->SetProjectDirectory(folder);
    // Saved as the "LastPosition" setting, which StartJob reads as the project folder of the next
    // new job.
    WriteSetting(QStringLiteral("LastPosition"), Job->ProjectDirectory());
}

QString TfrmQuenbarMain::OutputDirectory() const
{
    return FrameFindDirectoryOutputDir->DirectoryWithoutDelimiter();
}

void TfrmQuenbarMain::SetOutputDirectory(const QString &dir)
{
    // The job stores the frame's directory without a trailing delimiter, the same form
    // OutputDirectory returns.
    FrameFindDirectoryOutputDir->Edit->setText(dir);
    Job->SetOutputDirectory(FrameFindDirectoryOutputDir->DirectoryWithoutDelimiter());
}

// ---- Job commands ----------------------------------------------------------

void TfrmQuenbarMain::ClearJob()
{
    // Empties the fields, the source list, the string holders and the viewer. The job ends
    // unmodified with Save disabled, and the file group title goes back to a zero count.
    EditProductName->clear();
    EditSystemName->clear();
    Job->SetQuenbarJobName(QString());
    Sources->Clear();
    Sources->SetCommonRoot(QString());
    NewFileNames->clear();
    Longextensions->clear();
    STLHCentral_Name->clear();
    STLHCentral_Other->clear();
    ViewerPages->CloseAll();
    SetJobName(QStringLiteral("*"));
    Job->SetModified(false);
    ActSaveProject->setEnabled(false);
    Sources->UpdateGroupCaption();
}

void TfrmQuenbarMain::StartJob(const QString &key)
{
    QString k = key;
    const bool loadMode = StartsWithText(QStringLiteral("???"), k);
    if (loadMode)
        k = k.mid(3);
    const QStringList items = SplitCommaText(Settings->ValueOf(k), TCommaBlanks::Trim);
    // The settings value needs at least two comma-separated items: the first goes into the caption
    // and the second is the language code. With fewer, the error is marked as explained, so
    // LoadJob adds no guess of its own.
    if (items.size() < 2) {
        MyStB->AddError(ReuseJob::CorruptSettingsText(Settings->SettingsFilePath(), k), true);
        m_loadFailureExplained = true;
        throw EAbort();
    }
    Job->SetLanguageCode(items[1]);
    setCaption(ReuseJob::CaptionWithItem(windowTitle(), items[0]));
    try {
        ClearJob();
        refreshProgramFields(false);
        setProgramDefaults();
        // The project folder is the last one used, or the documents folder when none is stored. If
        // it cannot be found or created, the documents folder is used instead. The output
        // directory below gets the same fallback.
        SetProjectFolder(ReadSetting(QStringLiteral("LastPosition"), DocumentsFolder()));
        if (!QFileInfo(Job->ProjectDirectory()).isDir() && !QDir().mkpath(Job->ProjectDirectory()))
            SetProjectFolder(DocumentsFolder());
        QString out = ReuseJob::NormalizeOutputDirectory(ReadSetting(QStringLiteral("LastOutputDir"), DocumentsFolder()));
        if (!QFileInfo(out).isDir() && !QDir().mkpath(out))
            out = DocumentsFolder();
        // In load mode the job file's project name is appended directly to the project directory.
        // LoadJob sets m_loadProjectName before this call and clears it afterwards.
        if (loadMode && !m_loadProjectName.isEmpty())
            out = Job->ProjectDirectory() + m_loadProjectName;
        SetOutputDirectory(out);
        // A new job checks its output directory right away. A loaded job leaves this check to
        // LoadJob, after its stored settings are in place.
        if (!loadMode) {
            CheckOutputDirectory();
            MyStB->ClearMessage();
        }
    } catch (const EAbort &) {
        throw;
    } catch (...) {
        throw EAbort();   // the step reported its failure already or has nothing to add
    }
}

void TfrmQuenbarMain::ActNewProjectExecute()
{
    // Asks to save a modified job first. No new job is started while a job is being loaded.
    SetModified(false);
    if (!LoadingJob) {
        MyStB->ClearMessage();
        StartJob(QStringLiteral("BussinesLogicGeneration"));
    }
    PageControlMain->setCurrentWidget(TabSheetNames);
}

void TfrmQuenbarMain::OpenJobFile(const QString &fileName)
{
    // The file is handed over through m_presetJobFile. With m_userInvoked false,
    // ActOpenProjectExecute opens that file without showing the open dialog.
    m_presetJobFile = fileName;
    m_userInvoked = false;
    RunCommand(MyStB, [this] {
        gate(ActOpenProject);
        ActOpenProjectExecute();
    });
    m_userInvoked = true;
}

void TfrmQuenbarMain::ActOpenProjectExecute()
{
    SetModified(false);
    ClearJob();
    PageControlMain->setCurrentWidget(TabSheetNames);
    QString file = m_presetJobFile;
    m_presetJobFile.clear();
    // The dialog appears when the user chose Open or when no file was preset. After the
    // cancelled-search message, the empty name is still passed on to LoadJob.
    if (m_userInvoked || file.isEmpty()) {
        TFileDialogRequest request;
        request.caption = QStringLiteral("Open a ") + Row.JobHeader;
        request.filter = QStringLiteral("Job definitions files(*%1) (*%1)").arg(Row.JobExtension);
        request.defaultExtension = Row.JobExtension.mid(1);
        request.folder = Job->ProjectDirectory();
        file = Dialogs::service().openFileName(request, this);
        if (file.isEmpty())
            MyStB->ShowError(QStringLiteral("File search cancelled, new project created"), false);
    }
    LoadJob(file);
}

void TfrmQuenbarMain::LoadJob(const QString &fileName)
{
    {
        // The wait cursor and the INI reader are scoped to this block, so the cursor is back to
        // normal before CheckOutputDirectory can show a dialog.
        const TWaitCursor busy;
        TStreamToIni ini;
        bool ok = true;
        m_loadFailureExplained = false;
        try {
            ini.LoadFromFile(fileName);
            // A file cut short would load as a smaller job: it is refused.
            if (!ini.Complete()) {
                m_loadFailureExplained = true;
                MyStB->AddErrorAndAbort(StreamToIniFormat::DamagedJobText(QFileInfo(fileName).absoluteFilePath()));
            }
            const TJobProperties p = ReuseJob::ReadProperties(ini);
            // StartJob reads this to build the output directory. It is cleared on both the success
            // and the failure path, so no later new job picks it up.
            m_loadProjectName = p.ProjectName;
            try {
                StartJob(QStringLiteral("???BussinesLogicGeneration"));
            } catch (...) {
                m_loadProjectName.clear();
                throw;
            }
            m_loadProjectName.clear();
            LoadingJob = true;
            Sources->SetCommonRoot(p.ProjectCommonRoot);
            SetJobName(p.ProjectName);
            // ValidateProductName and ValidateSystemName clear the job name, so it is saved here
            // and restored afterwards.
            const QString jobName = Job->JobName();
            if (!p.ProjectProductName.isEmpty())
                ValidateProductName(p.ProjectProductName);
            if (!p.ProjectSystemName.isEmpty())
                ValidateSystemName(p.ProjectSystemName);
            Job->SetJobName(jobName);   // the name the file was stored under stays the job's name
            Job->SetInterfaceType(p.ProjectInterFaceType);
            if (!p.ProjectDirectory.isEmpty())
                SetProjectFolder(p.ProjectDirectory);
            Job->SetMaxDirDepth(p.MaxDirDepth);
            // A job saved during a batch reopens as running and modified, so the batch rules in
            // gate apply and saving becomes possible again.
            if (p.BatchRunning) {
                Job->SetBatchRunning(true);
                Job->SetModified(true);
            }
            Job->SetListWidth(p.SelectedFilesScreenWidth);
            Job->SetQuenbarJobName(p.QuenbarJobName);
            ini.RestoreAllForms();
            Sources->SetCommonRoot(p.ProjectCommonRoot);   // the restored field must not win over the stored root
            Sources->UpdateGroupCaption();
            Job->SetModified(false);
            SetModified(false);
            JobSaveTime = QFileInfo(fileName).lastModified();
        } catch (...) {
            ok = false;
        }
        // LoadingJob is true after this block only when loading reached the end, so only a loaded
        // job gets the output directory check below.
        if (!ok) {
            LoadingJob = false;
            // A damaged file or unusable settings said what is wrong: no guess follows.
            if (m_loadFailureExplained)
                throw EAbort();
            MyStB->ShowError(
                QStringLiteral(" Error while loading project definition, it was possibly generated with an older version of the tool"),
                false);
        }
    }
    if (LoadingJob)
        CheckOutputDirectory();
    LoadingJob = false;
    setCaption(ReuseJob::CaptionWithJobName(windowTitle(), Job->JobName()));
    PageControlMain->setCurrentWidget(TabSheetNames);
}

void TfrmQuenbarMain::CheckOutputDirectory()
{
    // The program fields are checked first, since a missing converter brings up the technical
    // page.
    refreshProgramFields(true);
    const QString out = OutputDirectory();
    if (!QFileInfo(out).isDir()) {
        // A relative path is no output directory: nothing is made for it.
        if (LoadingJob && ReuseJob::OutputDirectoryProblem(out).isEmpty()) {
            QDir().mkpath(Job->WorkDir());
            QDir().mkpath(Job->StagingDir());
        } else {
            Dialogs::message(TMsgDlgType::Warning,
                             QStringLiteral("The project's output directory - ") + out + QStringLiteral(" - doesn't exist")
                                 + QStringLiteral("\r\n") + QStringLiteral("please define an output directory"),
                             mbOK, 0, this);
            FrameFindDirectoryOutputDir->Edit->setModified(true);
            FrameFindDirectoryOutputDirEditExit();
        }
    }
    // Adds a separator line when this check or an earlier step left a message of any severity.
    if (MyStB->Severity() > 0)
        MyStB->AddError(QStringLiteral("<<<<<<<<<<<<<<>>>>>>>>>>>>>>>"), true);
}

void TfrmQuenbarMain::FrameFindDirectoryOutputDirEditExit()
{
    NamesDrag->SuppressNextPress();
    MyStB->ClearMessage();
    QLineEdit *edit = FrameFindDirectoryOutputDir->Edit;
    const QString problem = ReuseJob::OutputDirectoryProblem(edit->text());
    if (!problem.isEmpty()) {
        edit->selectAll();
        if (edit->isEnabled() && edit->isVisible())
            edit->setFocus();
        MyStB->ShowError(problem, false);
    }
    // After a names drop, a modified typed folder is created. The Pending flag lasts for one leave
    // only.
    if (NamesDrag->Pending && edit->isModified())
        QDir().mkpath(edit->text());
    NamesDrag->Pending = false;
    // QLineEdit::setText clears the modified flag, so the flag is saved before the text is
    // normalised and set back afterwards. The frame's own EditExit then sees the user's edit.
    const bool wasModified = edit->isModified();
    edit->setText(ReuseJob::NormalizeOutputDirectory(edit->text()));
    edit->setModified(wasModified);
    FrameFindDirectoryOutputDir->EditExit();
    SetModified(true);
}

void TfrmQuenbarMain::FrameFindDirectoryOutputDirCreateFolder()
{
    // A typed folder is offered for creation before the frame would send
    // the user to the folder dialog.
    const QString folder = FrameFindDirectoryOutputDir->DirectoryWithoutDelimiter();
    // A relative text is refused by the field's own check; it must not be
    // created below whatever the program's current folder is.
    if (folder.isEmpty() || QDir::isRelativePath(folder) || QFileInfo(folder).isDir())
        return;
    // Only OK creates the folder. If creating it fails, a warning is shown and the frame's own
    // check takes over from there.
    if (Dialogs::message(TMsgDlgType::Confirmation,
                         QStringLiteral("Directory %1 doesn't exists, create it? ").arg(folder), mbOKCancel, mbOK,
                         this)
        != mbOK)
        return;
    if (!QDir().mkpath(folder))
        Dialogs::message(TMsgDlgType::Warning, QStringLiteral("Cannot create directory"), mbOK, 0, this);
}

void TfrmQuenbarMain::ActSaveProjectExecute() { SaveJob(false); }
void TfrmQuenbarMain::ActSaveProjectAsExecute() { SaveJob(true); }

void TfrmQuenbarMain::SaveJob(bool saveAs)
{
    const TWaitCursor busy;
    // The usual target is the job name plus the job extension, resolved against the project
    // folder. GetJobName may derive the name first.
    QString target = ResolvePath(GetJobName() + Row.JobExtension, Job->ProjectDirectory());
    // The dialog appears for "Save as", for a job without a name, and when the target file does
    // not exist yet.
    if (saveAs || Job->JobName().isEmpty() || !QFileInfo::exists(target)) {
        try {
            FrameFindDirectoryOutputDir->Edit->setModified(true);
            FrameFindDirectoryOutputDirEditExit();
        } catch (...) {
            // The dialog comes anyway; the field's own report stays on the bar.
        }
        TFileDialogRequest request;
        request.caption = QStringLiteral("Save your recent activity for later reuse as a ") + Row.JobHeader;
        request.fileName = Job->JobName() + Row.JobExtension;
        request.folder = Job->ProjectDirectory();
        request.filter = QStringLiteral("%1s(*%2) (*%2)").arg(Row.JobHeader, Row.JobExtension);
        request.defaultExtension = TextAfter(Row.JobExtension, QStringLiteral("."));
        const QString chosen = Dialogs::service().saveFileName(request, this);
        if (chosen.isEmpty())
            MyStB->ShowError(QStringLiteral("Save cancelled"), false);
        target = chosen;
        // The chosen file decides the project folder and the job name. Both are remembered for the
        // next save and the next new job.
        SetProjectFolder(QFileInfo(chosen).absolutePath());
        SetJobName(chosen);
    }
    // The output directory is stored as "LastOutputDir", which StartJob reads when it starts a new
    // job.
    WriteSetting(QStringLiteral("LastOutputDir"), ReuseJob::LastOutputDirFor(OutputDirectory()));
    writeJobFile(target);
    JobSaveTime = QFileInfo(target).lastModified();
    Job->SetModified(false);
    ActSaveProject->setEnabled(false);
}

void TfrmQuenbarMain::writeJobFile(const QString &target)
{
    TStreamToIni ini;
    // The list's current horizontal extent is saved with the job, so a reopened job gets the same
    // list width back.
    Job->SetListWidth(Sources->HorizontalExtent());
    ReuseJob::WriteProperties(ini, Job->Properties());
    // Only visible controls are written, without the settings memo and without frames of the type
    // named there. Program paths and settings therefore are not stored in the job file.
    ini.SkipInvisible = true;
    ini.SkipComponents({MemoToolNameDefault});
    ini.SkipFrames({QStringLiteral("TFrameFindExec")});
    ini.SaveMainFormState(this);
    ini.SaveToFile(target);
}

// The hand-off to the analysis shell: the hosted re-documentation kind on
// the job's names and output directory; afterwards the analyser's export of
// interfaces joins the source list.
void TfrmQuenbarMain::ActCallMirethExecute()
{
    // The names are validated and the job name fixed before the job is written to a temporary file
    // that the hosted shell works on.
    ValidateProductName(EditProductName->text());
    ValidateSystemName(EditSystemName->text());
    SetJobName(GetJobName());
    const QString temp = UniqueTempFileName(Row.JobExtension);
    const QIcon icon = QApplication::windowIcon();
    // In every case the shell's settings key and icon are taken back, and
    // the temporary job goes.
    const TScopeGuard restore([temp, icon, this] {
        QFile::remove(temp);
        SetSettingsProgram(Row.AppName + QStringLiteral(" Shell"));
        SetSettingsSection(QStringLiteral("Parameters"));
        QApplication::setWindowIcon(icon);
    });
    writeJobFile(temp);

    Ostrin::TShellHost host = Job->AnalysisHost();
    // The shell runs hosted in this process, with the window as parent. The settings key and
    // section are set back right after it, and the scope guard sets them back again on any way
    // out.
    RunHostedShell(host, 3, this, m_programPath);
    // What is kept of the shell goes to the workbench's own per-user settings.
    SetSettingsProgram(Row.AppName + QStringLiteral(" Shell"));
    SetSettingsSection(QStringLiteral("Parameters"));

    const QString projectDirectory = Job->ProjectDirectory();
    // Loading the temporary job back can replace the project folder with the one stored in that
    // file, so the folder saved before the load is restored just after.
    LoadJob(temp);
    SetProjectFolder(projectDirectory);
    QFile::remove(temp);
    // The job is left modified, so what came back from the shell can be saved under the user's own
    // job file.
    SetModified(true);
    Job->TakeAnalysisHost(host);

    // The shell's output directory: a language folder below ours.
    Job->TakeAnalyserExports(host.OutputDirectory);
}

void TfrmQuenbarMain::ActRestartProjectExecute()
{
    if (Row.KindNumber == 0) {
        NewFileNames->clear();
        Longextensions->clear();
    }
    // A stored depth of 99 is cleaned as depth 1. The cleanup goes depth + 3 levels deep, for
    // example 2 + 3 = 5 levels when the depth is 2.
    const int depth = Job->MaxDirDepth() == 99 ? 1 : Job->MaxDirDepth();
    const QString out = OutputDirectory();
    // The reset deletes below these: never through a link out of the output directory.
    if (const QString link = FolderGuard::FirstLinkOut(out, {QStringLiteral("ParadoxDB"), QStringLiteral("WSDLDir"),
                                                            QStringLiteral("ExportDir"), QStringLiteral("workinp")});
        !link.isEmpty())
        MyStB->ShowError(FolderGuard::LinkOutMessage(out, link), false);
    // Another program's run there would lose what it works on.
    std::unique_ptr<TOutputDirectoryLock> taken;
    if (QFileInfo(out).isDir()) {
        try {
            // The lock is held until this method returns, even on an early return after "No", so
            // no other run can use the directory while it is being reset.
            taken = std::make_unique<TOutputDirectoryLock>(out);
        } catch (const EQuenbarError &e) {
            MyStB->ShowError(e.message(), false);
        }
    }
    const QStringList files = ReuseJob::ResetOutputFiles(out, EditProductName->text(), EditSystemName->text(),
                                                         GetJobName(), Job->MaxDirDepth());
    // The repository is closed before the question is asked, so its files can be deleted.
    if (m_dm)
        m_dm->CloseRepository();
    // A non-empty list needs a Yes to continue. An empty list ends the reset without a question.
    if (!files.isEmpty()
        && Dialogs::message(TMsgDlgType::Warning, ReuseJob::ResetOutputQuestion(files), mbYesNo, 0, this) != mbYes)
        return;
    if (files.isEmpty())
        return;
    const TScopeGuard hide([progress = m_progress] {
        if (progress)
            progress->ShowProgressWindow(false);
    });
    if (m_progress) {
        // One step per file plus four more: for example 3 files count to 7. That is one step per
        // file in the loop, two after removing the folders, one after recreating the output
        // directory and one after the repository.
        m_progress->StartCounting(int(files.size()) + 4, QStringLiteral("Cleaning up output directory"));
        m_progress->ShowProgressWindow(true);
    }
    const auto step = [this] {
        if (m_progress)
            m_progress->StepProgress();
    };
    // Exactly the files the question named go; job files and the run lock were never among them.
    for (const QString &f : files) {
        QFile::remove(f);
        step();
    }
    // Folders the deletion emptied go too (the staging folder lies one level deeper).
    ReuseJob::RemoveFilesBelow(out, depth + 3, [](const QString &) { return false; });
    step();
    step();
    QDir().mkpath(out);
    step();
    // The repository is opened again on its folder below the output directory, and then the folder
    // is removed with rmdir (which only succeeds on an empty folder).
    if (m_dm) {
        m_dm->OpenRepository(ReuseJob::RepositoryFolderOf(out), true);
        QDir().rmdir(ReuseJob::RepositoryFolderOf(out));
    }
    step();
}

// ---- Viewer ------------------------------------------------------------------

TFrameSimpleViewer *TfrmQuenbarMain::ActiveViewer() const
{
    return ViewerPages->ActiveViewer();
}

void TfrmQuenbarMain::OpenViewerFile(const QString &path)
{
    // Files open in the viewer relative to the current output directory.
    ViewerPages->Open(path, OutputDirectory());
}

void TfrmQuenbarMain::ActViewGeneralExecute()
{
    ViewerPages->Show();
    TFileDialogRequest request;
    request.caption = QStringLiteral("Open a result file");
    request.filter = QStringLiteral("All files (*);;Result files (*.wsdl *.log)");
    request.folder = OutputDirectory();
    // When a viewer page is active, the dialog starts in that file's folder with that file
    // selected. Otherwise it starts in the output directory.
    if (TFrameSimpleViewer *v = ActiveViewer()) {
        request.folder = QFileInfo(v->FileName()).absolutePath();
        request.fileName = QFileInfo(v->FileName()).fileName();
    }
    const QString file = Dialogs::service().openFileName(request, this);
    if (file.isEmpty()) {
        // If the viewer was shown only for this dialog and has no pages, closing all hides it
        // again.
        if (ViewerPages->Count() == 0)
            ViewerPages->CloseAll();
        MyStB->ShowError(QStringLiteral("File search cancelled"), false);
    }
    OpenViewerFile(file);
}

void TfrmQuenbarMain::openLogFile(const QString &path)
{
    // A missing log file is skipped without a message.
    if (!QFileInfo::exists(path))
        return;
    OpenViewerFile(path);
}

void TfrmQuenbarMain::ActViewProductLogExecute()
{
    // The converters append to the product log in "Exports"; a log beside
    // the job's outputs is shown when that one is missing.
    const QString out = WithTrailingChar(OutputDirectory(), QLatin1Char('/'));
    // For example, output directory "/data/out" and system name "ABC" look first at
    // "/data/out/Exports/ABC.log" and then at "/data/out/ABC.log".
    const QString name = EditSystemName->text() + QStringLiteral(".log");
    const QString exported = out + QStringLiteral("Exports/") + name;
    openLogFile(QFileInfo::exists(exported) ? exported : out + name);
}

void TfrmQuenbarMain::ActViewConsoleLogExecute()
{
    openLogFile(WithTrailingChar(OutputDirectory(), QLatin1Char('/')) + QStringLiteral("Console.log"));
}

void TfrmQuenbarMain::ActViewParametersExecute()
{
    openLogFile(WithTrailingChar(OutputDirectory(), QLatin1Char('/')) + QStringLiteral("lastprc.xml"));
}

void TfrmQuenbarMain::ActViewNotepadExecute()
{
    // The editor path comes from the technical page. A non-empty return is an error message that
    // is shown on the status bar.
    const QString error = RunEditorForPages(FrameFindexecEditorGeneral->Edit->text(), *ViewerPages, OutputDirectory());
    if (!error.isEmpty())
        MyStB->ShowError(error, false);
}

void TfrmQuenbarMain::ActCloseTabExecute()
{
    // Only closes a page while the viewer tab is the current main page.
    if (PageControlMain->currentWidget() == TabSheetViewer)
        ViewerPages->CloseCurrent();
}

void TfrmQuenbarMain::ActCloseAllPagesExecute() { ViewerPages->CloseAll(); }

void TfrmQuenbarMain::ActSelectFontExecute()
{
    ViewerPages->ChooseFont(this);
}

void TfrmQuenbarMain::ActEditCopyExecute() { ViewerPages->CopySelection(); }
void TfrmQuenbarMain::ActEditSelectAllExecute() { ViewerPages->SelectAllText(); }

// ---- Other commands ----------------------------------------------------------

void TfrmQuenbarMain::applyShowAdvanced()
{
    // On turns the technical tab visible. Off hides it only when it is not the current page, so
    // the page being used stays reachable.
    const bool on = ActShowAdvanced->isChecked();
    PageControlMain->setTabVisible(PageControlMain->indexOf(TabSheetTech),
                                   on || PageControlMain->isTabVisible(PageControlMain->indexOf(TabSheetTech)));
    if (!on && PageControlMain->currentWidget() != TabSheetTech)
        PageControlMain->setTabVisible(PageControlMain->indexOf(TabSheetTech), false);
    // Actions are searched in every top-level window, so "ExtraActions" in other windows follow
    // the same switch.
    for (QWidget *w : QApplication::topLevelWidgets())
        for (QAction *a : w->findChildren<QAction *>())
            if (a->property(kCategory).toString() == QLatin1String("ExtraActions"))
                a->setVisible(on);
    PageControlHelper->setVisible(on);
}

void TfrmQuenbarMain::ActShowAdvancedExecute()
{
    // The names page is brought forward before the technical tab can be hidden, so the view is not
    // left on a hidden page.
    PageControlMain->setCurrentWidget(TabSheetNames);
    // QAction toggles its checked state itself when the user triggers it.
    applyShowAdvanced();
}

void TfrmQuenbarMain::ActAboutExecute()
{
    TAboutBoxDlg about;
    // The dialog shows the tool root that Settings worked out at startup.
    about.MemoContent = QStringLiteral("Tool root directory : \r\n") + Settings->ToolRoot();
    about.Execute(this);
}

void TfrmQuenbarMain::ActHelpShellExecute()
{
    // The workbench's own guide, not the audit kind's: it describes this window.
    ShowHelpGuide(MyStB, QFileInfo(m_programPath).absolutePath(), QStringLiteral("Quenbar.HLP"));
}

void TfrmQuenbarMain::ActCancelRunExecute()
{
    // Cancelling is left to the runner, which owns the run. The action is enabled only while the
    // job reports that a run can be cancelled.
    Runner->ActCancelRun();
}

void TfrmQuenbarMain::ActCloseAllExecute()
{
    // The viewer pages are closed first, so the close query no longer stops at an open viewer
    // page.
    ViewerPages->CloseAll();
    close();
}

// ---- Drops and the names drag ------------------------------------------------

void TfrmQuenbarMain::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepts any drag that carries URLs. dropEvent decides what to do with the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmQuenbarMain::dropEvent(QDropEvent *event)
{
    const QStringList names = LocalPathsOf(event->mimeData());
    event->acceptProposedAction();
    // Only a drop of exactly one existing file ending with the job extension opens a job. Anything
    // else is accepted and ignored.
    if (names.size() != 1 || !QFileInfo(names.first()).isFile() || !names.first().endsWith(Row.JobExtension))
        return;
    OpenJobFile(names.first());
}

void TfrmQuenbarMain::DropNames()
{
    // The drop carries the job's language code and the job name, derived if needed.
    NamesDrag->Drop(Job->LanguageCode(), GetJobName());
}

bool TfrmQuenbarMain::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((watched == EditProductName || watched == EditSystemName)) {
        auto *edit = static_cast<QLineEdit *>(watched);
        // Return and Enter count the same. An empty field is never validated here, so the user can
        // leave it empty.
        const bool enter = type == QEvent::KeyPress
                           && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                               || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
        if ((type == QEvent::FocusOut || enter) && !edit->text().isEmpty()) {
            RunCommand(MyStB, [this, edit] {
                if (edit == EditProductName)
                    ValidateProductName(edit->text());
                else
                    ValidateSystemName(edit->text());
            });
            // Enter is consumed after validation. A focus change is passed on, so the focus still
            // moves.
            return enter;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Closing -----------------------------------------------------------------

bool TfrmQuenbarMain::FormCloseQuery()
{
    // While the job is preparing, closing only offers to stop the preparing. The window stays open
    // either way.
    if (Job->BusyPreparing()) {
        if (Dialogs::message(TMsgDlgType::Confirmation, QStringLiteral("The User requested to stop the process, please confirm?"),
                             mbYesNo, 0, this)
            == mbYes) {
            Job->SetStopRequested(true);
            Job->SetBusyPreparing(false);
        }
        return false;
    }
    // Closing the window closes the viewer's current page first, one page at a time.
    if (PageControlMain->currentWidget() == TabSheetViewer && ViewerPages->CloseCurrent())
        return false;
    // With no batch running, the usual save question comes up and the window may close.
    if (!Job->BatchRunning()) {
        SetModified(false);
        return true;
    }
    if (Dialogs::message(TMsgDlgType::Confirmation,
                         QStringLiteral("You are running a batch process in the background. If you quit \r\nnow, you will loose "
                                        "the connection with it. If you open the same \r\nproject again later, it will try to "
                                        "synchrornize with the results. It is \r\nbetter not to exit this task.\r\n\r\nDo you "
                                        "still want to exit?"),
                         mbYesNo, mbNo, this)
        == mbYes) {
        // Confirming during a batch stops the run, marks the job modified and enables Save. The
        // window still stays open for this request.
        Job->SetModified(true);
        ActSaveProject->setEnabled(true);
        Runner->StopRunForClose();
        ActCancelRun->setEnabled(false);
    }
    return false;
}

void TfrmQuenbarMain::closeEvent(QCloseEvent *event)
{
    // Closes set up by the window itself (the unattended run) skip the close query and only save
    // the window placement.
    if (m_closing) {
        FormHide();
        event->accept();
        return;
    }
    bool mayClose = false;
    // The close query runs inside RunCommand. If it fails, mayClose stays false and the close is
    // ignored.
    RunCommand(MyStB, [&] { mayClose = FormCloseQuery(); });
    if (mayClose) {
        FormHide();
        event->accept();
    } else {
        event->ignore();
    }
}

void TfrmQuenbarMain::FormHide()
{
    // Hiding only saves the window's position and size, which restoreWindowPlace reads back in
    // FormShow.
    saveWindowPlace();
}
