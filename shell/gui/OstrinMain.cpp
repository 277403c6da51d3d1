/*
 * Main window of the shell. It builds its pages, actions and menus, then wires them to the
 * settings, job, language and analysis cores that buildCore creates; those cores drive the window
 * back through the callbacks installed here. Every widget command goes through runCommand, which
 * runs it under RunCommand's status-bar error handling and then redraws all job fields with
 * showJob. m_showing is raised while the window writes to its own widgets, so their change signals
 * do not flow back into the job as user edits. The constructor runs FormCreate, which builds the
 * UI, picks the kind and loads settings; FormShow then opens the job and may start an unattended
 * run whose end closes the window with a status. RunHostedShell shows the window modally in a
 * local event loop until it emits closed.
 */
#include "OstrinMain.h"

#include "AboutBoxDlg.h"
#include "CommandDispatch.h"
#include "Commands.h"
#include "DialogService.h"
#include "DropFilesHandler.h"
#include "Errors.h"
#include "FindDirectoryFrame.h"
#include "FindExecFrame.h"
#include "CompoundMetrics.h"
#include "GetLimits.h"
#include "LayoutHelpers.h"
#include "DeficiencyRanking.h"
#include "DesktopStarter.h"
#include "ModuleRanking.h"
#include "MyStatusBar.h"
#include "NamesDrag.h"
#include "OutputReset.h"
#include "RadioGroup.h"
#include "ScopeGuard.h"
#include "SharedRoutinesCommon.h"
#include "SourceColumns.h"
#include "PrintCommands.h"
#include "StatisticsArchive.h"
#include "ViewerBaseFrame.h"
#include "StreamToIni.h"
#include "TextFile.h"
#include "ViewerCommands.h"
#include "ViewerPages.h"
#include "WidgetRoutines.h"

#include <algorithm>
#include <climits>
#include <utility>

#include <QActionGroup>
#include <QApplication>
#include <QItemSelectionModel>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Name of the dynamic property on each action that holds its category string; SetCategoryVisible,
// gate and applyPreviewSwitch pick actions by this value.
const char *const kCategory = "Category";
// Name of the property set on each language radio button, holding its TLanguagePage as an int.
// languageButtons uses its presence to tell these buttons apart from other radio buttons, and
// OnClearOtherGroups compares its value to limit unchecking to one page.
const char *const kLanguagePage = "LanguagePage";

// Creates an unparented page, names it so lookups by object name find it, and appends it as a tab;
// addTab reparents it into the tab widget.
QWidget *addPage(QTabWidget *tabs, const char *name, const QString &caption)
{
    auto *page = new QWidget;
    page->setObjectName(QLatin1String(name));
    tabs->addTab(page, caption);
    return page;
}

// Single-selection list for the components or modules names; its model is attached later in
// buildSourceHooks, once the analysis core exists.
QListView *checkList(const char *name, QWidget *parent)
{
    auto *list = new QListView(parent);
    list->setObjectName(QLatin1String(name));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Uniform sizes let the view skip measuring each row, which keeps long lists fast to lay out.
    list->setUniformItemSizes(true);   // thousands of sources stay quick to show
    return list;
}

// Creates a program or file picker frame, sets its label and adds it to the given layout; the
// caller keeps the returned pointer as a member.
TFrameFindexec *picker(const char *name, const QString &caption, QWidget *parent, QLayout *layout)
{
    auto *f = new TFrameFindexec(parent);
    f->setObjectName(QLatin1String(name));
    f->LabelFindExec->setText(caption);
    layout->addWidget(f);
    return f;
}

// Collects each item's UserRole data, which showDefinitions stores as the bare definition text.
// Comparing these ignores the weight prefix that the metrics list shows in the visible text.
QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->data(Qt::UserRole).toString();
    return texts;
}

// The window's actions as the caption overrides reach them.
class TActionCaptions : public IActionCaptions
{
public:
    // Wraps the window so the caption overrides can read and change its actions by name; m_window
    // is not owned.
    explicit TActionCaptions(QWidget *window) : m_window(window) {}
    bool HasAction(const QString &name) const override { return action(name) != nullptr; }
    // An unknown name gives an empty caption and the setters do nothing, so overrides for actions
    // this window lacks are harmless.
    QString Caption(const QString &name) const override { return action(name) ? action(name)->text() : QString(); }
    void SetCaption(const QString &name, const QString &caption) override
    {
        if (QAction *a = action(name))
            a->setText(caption);
    }
    // False both for a hidden action and for a name that matches no action.
    bool Visible(const QString &name) const override { return action(name) && action(name)->isVisible(); }
    void SetVisible(const QString &name, bool visible) override
    {
        if (QAction *a = action(name))
            a->setVisible(visible);
    }

private:
    // Searches all QAction children of the window on each call, comparing object names with
    // SameText; the first match wins and nullptr means no action has that name.
    QAction *action(const QString &name) const
    {
        for (QAction *a : m_window->findChildren<QAction *>())
            if (SameText(a->objectName(), name))
                return a;
        return nullptr;
    }
    QWidget *m_window;
};

} // namespace

// The window's progress area as the list commands report to it: a caption
// and a bar, and a stop request the close request sets.
class TPanelProgress : public IProgress
{
public:
    // The panel, label and bar are not owned; they belong to the progress panel that buildUi
    // creates on the names page.
    TPanelProgress(QWidget *panel, QLabel *caption, QProgressBar *bar) : m_panel(panel), m_caption(caption), m_bar(bar) {}

    // Counting and ping-pong starts behave alike here: both clear any stop request, set the range
    // to 0..maximum and show the panel.
    void StartCounting(int maximum, const QString &title) override { start(maximum, title); }
    void StartPingPong(int maximum, const QString &title) override { start(maximum, title); }
    // The stop check comes first, so a pending stop request throws EAbort out of the work loop
    // before another step counts. The value is capped: with range 0..10 a step at 10 stays at 10.
    void StepProgress() override
    {
        stopPoint();
        m_bar->setValue(std::min(m_bar->maximum(), m_bar->value() + 1));
        pump();
    }
    // Cycles the bar and wraps to 0 on reset or at the maximum; with maximum 3 the values run 0,
    // 1, 2, 3, 0, 1 and so on.
    void PingPongProgress(bool reset) override
    {
        stopPoint();
        m_bar->setValue(reset || m_bar->value() >= m_bar->maximum() ? 0 : m_bar->value() + 1);
        pump();
    }
    // The position is clamped into the bar's range: -5 shows 0, and 50 on a 0..10 bar shows 10.
    void ShowPosition(int position, const QString &caption) override
    {
        m_caption->setText(caption);
        m_bar->setValue(std::clamp(position, 0, m_bar->maximum()));
        pump();
    }
    // Also records whether the panel is in use; Job->StoppableOperationRunning reads that through
    // Active.
    void ShowProgressWindow(bool show) override
    {
        m_panel->setVisible(show);
        m_active = show;
    }
    // Read by the shell while an operation runs; the flag is cleared again by stopPoint or by the
    // next start.
    bool StopRequested() const override { return m_stop; }
    // Only sets the flag; the running operation sees it at its next step through stopPoint.
    void RequestStop() override { m_stop = true; }
    bool Active() const { return m_active; }

private:
    // Clears a stale stop request so a stop asked during an earlier operation does not abort this
    // one. A negative maximum becomes 0, which gives an empty 0..0 range.
    void start(int maximum, const QString &title)
    {
        m_stop = false;
        m_active = true;
        m_caption->setText(title);
        m_bar->setRange(0, std::max(0, maximum));
        m_bar->setValue(0);
        m_panel->show();
        pump();
    }
    // The flag is cleared before throwing so the next operation starts clean; the EAbort unwinds
    // the running operation from inside its step call.
    void stopPoint()
    {
        if (m_stop) {
            m_stop = false;
            throw EAbort();
        }
    }
    // Lets the close request in while the work goes on.
    static void pump() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

    // Panel shown by start and hidden through ShowProgressWindow(false).
    QWidget *m_panel;
    QLabel *m_caption;
    QProgressBar *m_bar;
    // Set by RequestStop through the job's RequestStop hook; consumed at the next step.
    bool m_stop = false;
    // True between a start or ShowProgressWindow(true) and ShowProgressWindow(false).
    bool m_active = false;
};

// Walks the actions of every top-level widget, not only this window's, and switches each action
// whose category property equals the given string exactly. With alsoEnable, enabling follows
// visibility, so hiding a category also disables it.
void SetCategoryVisible(const QString &category, bool alsoEnable, bool value)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        for (QAction *a : w->findChildren<QAction *>())
            if (a->property(kCategory).toString() == category) {
                a->setVisible(value);
                if (alsoEnable)
                    a->setEnabled(value);
            }
}

// ---- Creation ------------------------------------------------------------------------------

TfrmOstrinMain::TfrmOstrinMain(const QStringList &args, QWidget *parent, const QString &programPath, int hostTag,
                               Ostrin::TShellHost *host)
    : TMainWindowBase(args, parent, programPath), m_hostTag(hostTag), m_host(host)
{
    // The object name is set before FormCreate, so the window already carries its job name while
    // FormCreate builds the widgets and core.
    setObjectName(ShellJobNames::Window);
    // Builds the whole window and its core inside the constructor; m_hostTag and m_host must
    // already be set, since kind selection and the job's host read them.
    FormCreate();
}

TfrmOstrinMain::~TfrmOstrinMain()
{
    // Tested on CommandLine rather than on AutoRun: FormShow and endAutoRun clear AutoRun, but the
    // dialog flag was saved in FormCreate whenever the command line asked for an auto-run.
    if (CommandLine.AutoRun != Ostrin::TAutoRun::None)
        Dialogs::setAutoRun(m_autoRunBefore);
    // The list's columns read the analysis, which goes before the widgets.
    CheckListBoxSelectedFiles->setModel(nullptr);
    // The model is deleted by hand and the pointer cleared, so that the model does not outlive
    // this destructor and ApplyShowAdvanced's null check stays meaningful.
    delete m_sourceColumns;
    m_sourceColumns = nullptr;
    // The pickers report a focus leaving them while the children are destroyed.
    for (TFrameFindDirectory *f : findChildren<TFrameFindDirectory *>()) {
        f->OnBeforeCheck = nullptr;
        f->OnDirectoryChanged = nullptr;
        f->Reporter = nullptr;
    }
    for (TFrameFindexec *f : findChildren<TFrameFindexec *>()) {
        f->OnProgramChanged = nullptr;
        f->StatusBar = nullptr;
    }
}

// Fills the four language pages from Ostrin::LanguageGroups. Each group becomes a box of radio
// buttons laid out in a row, and each button is tagged with its page and calls SelectLanguage with
// its object name. The language version group is created hidden on the programming-language page;
// FormCreate moves it to the kind's page.
void TfrmOstrinMain::buildLanguagePages()
{
    const auto build = [this](QWidget *page, Ostrin::TLanguagePage kindPage, const QList<Ostrin::TLanguageGroup> &groups) {
        auto *row = new QHBoxLayout(page);
        for (const Ostrin::TLanguageGroup &g : groups) {
            auto *box = new QGroupBox(QLatin1String(g.title), page);
            box->setObjectName(QLatin1String(g.name));
            auto *column = new QVBoxLayout(box);
            for (const Ostrin::TLanguageButtonDef &b : g.buttons) {
                auto *button = new QRadioButton(QLatin1String(b.caption), box);
                button->setObjectName(QLatin1String(b.name));
                // Exclusion is the selection's business: it reaches across groups.
                button->setAutoExclusive(false);
                // Stored as an int; FormShow turns it back into a TLanguagePage for the settings.
                button->setProperty(kLanguagePage, int(kindPage));
                column->addWidget(button);
                // The click passes only the button's name; the checked marks are set afterwards by
                // OnClearOtherGroups and showJob.
                connect(button, &QRadioButton::clicked, this, [this, button] { SelectLanguage(button->objectName()); });
            }
            column->addStretch();
            row->addWidget(box);
        }
        // The trailing stretch is the row's last item, which FormCreate relies on when it inserts
        // the version group before it.
        row->addStretch();
    };
    for (auto [page, kindPage] : {std::pair{TabSheetLanguage, Ostrin::TLanguagePage::ProgrammingLanguages},
                                  std::pair{TabSheetTestSpec, Ostrin::TLanguagePage::TestSpecification},
                                  std::pair{TabSheetTestDoc, Ostrin::TLanguagePage::TestDocumentation},
                                  std::pair{TabSheetDocTypes, Ostrin::TLanguagePage::DocumentTypes}})
        build(page, kindPage, Ostrin::LanguageGroups(kindPage));
    // Looked up by name because it comes from the group definitions; it is null when no group has
    // that name, which FormCreate checks before using it.
    GroupBoxTestCaseAnalysis = TabSheetTestSpec->findChild<QGroupBox *>(QStringLiteral("GroupBoxTestCaseAnalysis"));
    RadioGroupLanguageVersion = new TRadioGroup(QStringLiteral("Language version"), TabSheetLanguage);
    RadioGroupLanguageVersion->setObjectName(QStringLiteral("RadioGroupLanguageVersion"));
    RadioGroupLanguageVersion->hide();
    // Only user choices reach the language: OnVersions and showJob set the index with m_showing
    // raised.
    connect(RadioGroupLanguageVersion, &TRadioGroup::ItemIndexChanged, this, [this](int index) {
        if (!m_showing)
            runCommand([this, index] { Language->ChooseLanguageVersion(index); });
    });
}

// Builds all widgets top-down: the names page with name edits, output folder, extras, search,
// command buttons and helper tabs on the left and source list, progress and console on the right;
// then the analysis-parameter lists, word list, technical pickers and viewer page. The callbacks
// installed here read Job and Analysis only when they fire, because buildCore creates those after
// this method. The last part connects page changes and the name edits to the job.
void TfrmOstrinMain::buildUi()
{
    buildMainFrame();

    // All four language pages are added here; FormCreate hides them and FormShow shows only the
    // one for the kind.
    TabSheetLanguage = addPage(PageControlMain, "TabSheetLanguage", QStringLiteral("Language selection"));
    TabSheetTestSpec = addPage(PageControlMain, "TabSheetTestSpec", QStringLiteral("Language selection"));
    TabSheetTestDoc = addPage(PageControlMain, "TabSheetTestDoc", QStringLiteral("Language or utility function selection"));
    TabSheetDocTypes = addPage(PageControlMain, "TabSheetDocTypes", QStringLiteral("Select document type"));
    buildLanguagePages();

    // "Names and datasets"
    const TNamesPage namesPage = buildNamesPage();
    QVBoxLayout *left = namesPage.left;
    QGridLayout *names = namesPage.names;
    // Each name edit takes at most 8 characters; its label goes in column 0 and the edit in column
    // 1 of the given grid row.
    const auto nameEdit = [this, names](const QString &name, const QString &label, const QString &hint, int row) {
        auto *e = new QLineEdit(GroupBoxNames);
        e->setObjectName(name);
        e->setMaxLength(8);
        e->setToolTip(hint);
        names->addWidget(new QLabel(label, GroupBoxNames), row, 0);
        names->addWidget(e, row, 1);
        return e;
    };
    EditProductName = nameEdit(ShellJobNames::ProductEdit, QStringLiteral("Product name"),
                               QStringLiteral("The name of the product to be processed (Max. 8 characters)"), 0);
    EditSystemName = nameEdit(ShellJobNames::SystemEdit, QStringLiteral("System name"),
                              QStringLiteral("The name of the system to be processed (Max. 8 characters)"), 1);
    EditSystemVersion = nameEdit(ShellJobNames::VersionEdit, QStringLiteral("Version"),
                                 QStringLiteral("Version of the system (0..9 and .)"), 2);
    left->addWidget(GroupBoxNames);

    FrameFindDirectoryOutputDir = new TFrameFindDirectory(PanelBozomek);
    FrameFindDirectoryOutputDir->setObjectName(ShellJobNames::OutputFrame);
    FrameFindDirectoryOutputDir->LabelCaption->setText(QStringLiteral("Output directory"));
    left->addWidget(FrameFindDirectoryOutputDir);
    // The folder the drag proposes is made by the next check of the field.
    NamesDrag = new TNamesDrag(GroupBoxNames, {FrameFindDirectoryOutputDir, FrameFindDirectoryOutputDir->Edit},
                               FrameFindDirectoryOutputDir->Edit);
    // A drag can start only once both the product and the system name are filled in.
    NamesDrag->CanStart = [this] { return !EditProductName->text().isEmpty() && !EditSystemName->text().isEmpty(); };
    // The drop runs as a command, so the language code and derived job name are read at drop time
    // and a failure is reported on the status bar.
    NamesDrag->OnDropped = [this] {
        runCommand([this] { NamesDrag->Drop(Job->LanguageCode(), Job->DerivedJobName()); });
    };
    PanelCommonRoot = new QWidget(PanelBozomek);
    PanelCommonRoot->setObjectName(QStringLiteral("PanelCommonRoot"));
    auto *commonRow = new QHBoxLayout(PanelCommonRoot);
    commonRow->setContentsMargins(0, 0, 0, 0);
    commonRow->addWidget(new QLabel(QStringLiteral("Assumed \"System\" directory"), PanelCommonRoot));
    EditCommonRoot = new QLineEdit(PanelCommonRoot);
    EditCommonRoot->setObjectName(QStringLiteral("EditCommonRoot"));
    // Read-only: the common root comes from the structure analysis and is written by showStructure
    // and showJob.
    EditCommonRoot->setReadOnly(true);
    commonRow->addWidget(EditCommonRoot, 1);
    commonRow->addWidget(new QLabel(QStringLiteral("Depth"), PanelCommonRoot));
    LabelDepth = new QLabel(QStringLiteral("0"), PanelCommonRoot);
    LabelDepth->setObjectName(QStringLiteral("LabelDepth"));
    commonRow->addWidget(LabelDepth);
    left->addWidget(PanelCommonRoot);

    GroupBoxExtras = new QGroupBox(QStringLiteral("Extras"), PanelBozomek);
    GroupBoxExtras->setObjectName(QStringLiteral("GroupBoxExtras"));
    auto *extras = new QVBoxLayout(GroupBoxExtras);
    // Each extras box starts checked and marks the job modified when toggled; sharedChange ignores
    // toggles made while m_showing is raised or before the job exists.
    const auto extra = [this, extras](const char *name, const QString &caption, const QString &hint) {
        auto *c = new QCheckBox(caption, GroupBoxExtras);
        c->setObjectName(QLatin1String(name));
        c->setToolTip(hint);
        c->setChecked(true);
        extras->addWidget(c);
        connect(c, &QCheckBox::toggled, this, [this] { sharedChange(); });
        return c;
    };
    CheckBoxAudit = extra("CheckBoxAudit", QStringLiteral("Audit on"), QStringLiteral("Do auditing"));
    CheckBoxExports = extra("CheckBoxExports", QStringLiteral("Exports"),
                            QStringLiteral("Create export files for further analysis tools"));
    CheckBoxComments = extra("CheckBoxComments", QStringLiteral("Comments on"), QStringLiteral("Generate comment extraction "));
    CheckBoxLabels = extra("CheckBoxLabels", QStringLiteral("Labels"), QString());
    CheckBoxBranches = extra("CheckBoxBranches", QStringLiteral("Branches"), QString());
    CheckBoxCalls = extra("CheckBoxCalls", QStringLiteral("Calls"), QString());
    CheckBoxMacros = extra("CheckBoxMacros", QStringLiteral("Macros"), QString());
    CheckBoxIOs = extra("CheckBoxIOs", QStringLiteral("IOs"), QString());
    CheckBoxCalc = extra("CheckBoxCalc", QStringLiteral("Calc"), QString());
    left->addWidget(GroupBoxExtras);

    GroupBoxSearch = new QGroupBox(QStringLiteral("Search parameters"), PanelBozomek);
    GroupBoxSearch->setObjectName(QStringLiteral("GroupBoxSearch"));
    auto *search = new QVBoxLayout(GroupBoxSearch);
    ComboBoxSearchType = new QComboBox(GroupBoxSearch);
    ComboBoxSearchType->setObjectName(QStringLiteral("ComboBoxSearchType"));
    search->addWidget(new QLabel(QStringLiteral("Search Type"), GroupBoxSearch));
    search->addWidget(ComboBoxSearchType);
    search->addWidget(new QLabel(QStringLiteral("Name of object to search for"), GroupBoxSearch));
    MemoSearchName = new QPlainTextEdit(GroupBoxSearch);
    MemoSearchName->setObjectName(QStringLiteral("MemoSearchName"));
    MemoSearchName->setMaximumHeight(60);
    search->addWidget(MemoSearchName);
    left->addWidget(GroupBoxSearch);

    // The command panel: buttons in rows by their tag, laid out by ArrangeFormButtons.
    PanelCommands = new QWidget(PanelBozomek);
    PanelCommands->setObjectName(QStringLiteral("PanelCommands"));
    PanelCommands->setMinimumHeight(60);
    BitBtnRunTool = new QPushButton(PanelCommands);
    BitBtnRunTool->setObjectName(QStringLiteral("BitBtnRunTool"));
    // The tag is the button's row for ArrangeFormButtons; addExtraButtons derives the rows of its
    // cloned buttons from it.
    SetWidgetTag(BitBtnRunTool, 1);
    BitBtnRestartProject = new QPushButton(PanelCommands);
    BitBtnRestartProject->setObjectName(QStringLiteral("BitBtnRestartProject"));
    SetWidgetTag(BitBtnRestartProject, 1);
    left->addWidget(PanelCommands);
    // Limits dialog used by ActModuleRanking before a ranking runs.
    frmGetLimits = new TfrmGetLimits(this);

    PageControlHelper = new QTabWidget(PanelBozomek);
    PageControlHelper->setObjectName(QStringLiteral("PageControlHelper"));
    TabSheetComponents = new QWidget;
    TabSheetComponents->setObjectName(QStringLiteral("TabSheetComponents"));
    auto *components = new QHBoxLayout(TabSheetComponents);
    ListBoxComponents = checkList("ListBoxComponents", TabSheetComponents);
    ListBoxModules = checkList("ListBoxModules", TabSheetComponents);
    components->addWidget(ListBoxComponents);
    components->addWidget(ListBoxModules);
    PageControlHelper->addTab(TabSheetComponents, QStringLiteral("Components"));
    // NewFileNames and Longextensions show the staging's name and extension maps, written by
    // OnMapsChanged; ApplyShowAdvanced shows them only with the extended options.
    NewFileNames = new QPlainTextEdit;
    NewFileNames->setObjectName(QStringLiteral("NewFileNames"));
    Longextensions = new QPlainTextEdit;
    Longextensions->setObjectName(QStringLiteral("Longextensions"));
    PageControlHelper->addTab(NewFileNames, QStringLiteral("NewFileNames"));
    PageControlHelper->addTab(Longextensions, QStringLiteral("Longextensions"));
    left->addWidget(PageControlHelper, 1);
    left->addStretch();

    QVBoxLayout *right = namesPage.right;
    // The count in parentheses is rewritten through CountCaption whenever the number of sources
    // changes.
    GroupBoxSelectedFiles = new QGroupBox(QStringLiteral("Source files of the project (0)"), PanelLibraries);
    GroupBoxSelectedFiles->setObjectName(QStringLiteral("GroupBoxSelectedFiles"));
    auto *files = new QVBoxLayout(GroupBoxSelectedFiles);
    // A tree view without root decoration, so the multi-column source model displays as a flat
    // table.
    CheckListBoxSelectedFiles = new QTreeView(GroupBoxSelectedFiles);
    CheckListBoxSelectedFiles->setObjectName(QStringLiteral("CheckListBoxSelectedFiles"));
    CheckListBoxSelectedFiles->setRootIsDecorated(false);
    CheckListBoxSelectedFiles->setUniformRowHeights(true);   // thousands of sources stay quick to show
    CheckListBoxSelectedFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    CheckListBoxSelectedFiles->setAllColumnsShowFocus(true);
    files->addWidget(CheckListBoxSelectedFiles, 1);
    auto *fileButtons = new QWidget(GroupBoxSelectedFiles);
    fileButtons->setObjectName(QStringLiteral("PanelFileButtons"));
    fileButtons->setMinimumHeight(34);
    BitBtnAddFiles = new QPushButton(fileButtons);
    BitBtnAddFiles->setObjectName(QStringLiteral("BitBtnAddFiles"));
    SetWidgetTag(BitBtnAddFiles, 1);
    BitBtnAddDirectories = new QPushButton(fileButtons);
    BitBtnAddDirectories->setObjectName(QStringLiteral("BitBtnAddDirectories"));
    SetWidgetTag(BitBtnAddDirectories, 1);
    files->addWidget(fileButtons);
    right->addWidget(GroupBoxSelectedFiles, 1);
    PanelProgress = new QWidget(PanelLibraries);
    PanelProgress->setObjectName(QStringLiteral("PanelProgress"));
    auto *progress = new QVBoxLayout(PanelProgress);
    progress->setContentsMargins(0, 0, 0, 0);
    LabelProgress = new QLabel(PanelProgress);
    LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
    ProgressBarModules = new QProgressBar(PanelProgress);
    ProgressBarModules->setObjectName(QStringLiteral("ProgressBarModules"));
    ProgressBarSources = new QProgressBar(PanelProgress);
    ProgressBarSources->setObjectName(QStringLiteral("ProgressBarSources"));
    ProgressBarSources->setTextVisible(false);
    progress->addWidget(LabelProgress);
    progress->addWidget(ProgressBarModules);
    progress->addWidget(ProgressBarSources);
    // Hidden until a list command, staging or run reports progress.
    PanelProgress->hide();
    right->addWidget(PanelProgress);
    MemoConsole = new QPlainTextEdit(PanelLibraries);
    MemoConsole->setObjectName(QStringLiteral("MemoConsole"));
    MemoConsole->setReadOnly(true);
    MemoConsole->setMaximumBlockCount(200000);   // a tool that floods its console cannot exhaust memory
    MemoConsole->hide();
    right->addWidget(MemoConsole);

    // "Analysis parameters"
    TabSheetAnalPar = addPage(PageControlMain, "TabSheetAnalPar", QStringLiteral("Analysis parameters"));
    auto *analpar = new QVBoxLayout(TabSheetAnalPar);
    PageControlAnalPar = new QTabWidget(TabSheetAnalPar);
    PageControlAnalPar->setObjectName(QStringLiteral("PageControlAnalPar"));
    analpar->addWidget(PageControlAnalPar);
    // Creates an analysis-parameter tab holding one list. User tick changes go to
    // definitionItemChanged with the row; changes made while showDefinitions fills the list are
    // ignored through m_showing.
    const auto listPage = [this](const char *pageName, const QString &caption, const QString &listName) {
        QWidget *page = addPage(PageControlAnalPar, pageName, caption);
        auto *l = new QVBoxLayout(page);
        auto *list = new QListWidget(page);
        list->setObjectName(listName);
        l->addWidget(list);
        connect(list, &QListWidget::itemChanged, this, [this, list](QListWidgetItem *item) {
            if (!m_showing)
                definitionItemChanged(list, list->row(item));
        });
        return std::pair{page, list};
    };
    std::tie(TabSheetRules, CheckListBoxRules) = listPage("TabSheetRules", QStringLiteral("Rules"), ShellJobNames::Rules);
    TabSheetMaxValues = addPage(PageControlAnalPar, "TabSheetMaxValues", QStringLiteral("Max. values for certain rules"));
    auto *maxValues = new QVBoxLayout(TabSheetMaxValues);
    // Three columns: description, number and a hidden key. showDefinitions makes only the number
    // column editable.
    StringGridNumParams = new QTableWidget(0, 3, TabSheetMaxValues);
    StringGridNumParams->setObjectName(ShellJobNames::LimitsGrid);
    StringGridNumParams->horizontalHeader()->hide();
    StringGridNumParams->verticalHeader()->hide();
    StringGridNumParams->setColumnHidden(2, true);
    StringGridNumParams->setSelectionBehavior(QAbstractItemView::SelectItems);
    StringGridNumParams->setSelectionMode(QAbstractItemView::SingleSelection);
    maxValues->addWidget(StringGridNumParams);
    // Only user edits are handled; limitChanged itself ignores every column but the number.
    connect(StringGridNumParams, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!m_showing)
            limitChanged(row, column);
    });
    std::tie(TabSheetMetrics, CheckListBoxMetrics) =
        listPage("TabSheetMetrics", QStringLiteral("Metrics"), ShellJobNames::Metrics);
    std::tie(TabSheetSpecs, CheckListBoxSpecs) = listPage("TabSheetSpecs", QStringLiteral("Specs"), ShellJobNames::Specs);
    std::tie(TabSheetFunctab, CheckListBoxFunctab) =
        listPage("TabSheetFunctab", QStringLiteral("Function definition table"), ShellJobNames::Functab);
    // The weight chooser is a child of the metrics viewport, so its geometry is in viewport
    // coordinates, the same as visualItemRect in openWeightChooser. It offers the weights 0 to 3.
    ComboBoxMetricWeight = new QComboBox(CheckListBoxMetrics->viewport());
    ComboBoxMetricWeight->setObjectName(QStringLiteral("ComboBoxMetricWeight"));
    for (int w = 0; w <= 3; ++w)
        ComboBoxMetricWeight->addItem(WeightName(w));
    ComboBoxMetricWeight->hide();
    connect(ComboBoxMetricWeight, &QComboBox::activated, this, [this] { storeWeightChoice(); });
    // The filters serve two purposes: the metrics list, its viewport and the chooser get clicks,
    // mouse moves and keys for the weight chooser, and the two button panels get show and resize
    // events that re-arrange their buttons.
    CheckListBoxMetrics->installEventFilter(this);
    CheckListBoxMetrics->viewport()->installEventFilter(this);
    // Tracking makes the viewport receive mouse moves without a pressed button, which the filter
    // uses to take the weight choice once the pointer moves away.
    CheckListBoxMetrics->viewport()->setMouseTracking(true);
    ComboBoxMetricWeight->installEventFilter(this);
    PanelCommands->installEventFilter(this);
    fileButtons->installEventFilter(this);

    // "Edit word list": the control word types and the nouns; the lists themselves come with the pre-scanner.
    TabSheetWordList = addPage(PageControlMain, "TabSheetWordList", QStringLiteral("Edit word list"));
    auto *wordList = new QVBoxLayout(TabSheetWordList);
    auto *wordTabs = new QTabWidget(TabSheetWordList);
    wordTabs->setObjectName(QStringLiteral("PageControlWordList"));
    wordList->addWidget(wordTabs);
    QWidget *controlWords = addPage(wordTabs, "TabSheetControlWords", QStringLiteral("Control Words"));
    auto *cw = new QVBoxLayout(controlWords);
    ComboBoxControlWordType = new QComboBox(controlWords);
    ComboBoxControlWordType->setObjectName(QStringLiteral("ComboBoxControlWordType"));
    ComboBoxControlWordType2 = new QComboBox(controlWords);
    ComboBoxControlWordType2->setObjectName(QStringLiteral("ComboBoxControlWordType2"));
    BitBtnImportWordList = new QPushButton(controlWords);
    BitBtnImportWordList->setObjectName(QStringLiteral("BitBtnImportWordList"));
    cw->addWidget(ComboBoxControlWordType);
    cw->addWidget(ComboBoxControlWordType2);
    cw->addWidget(BitBtnImportWordList);
    cw->addStretch();
    TabSheetNouns = addPage(wordTabs, "TabSheetNouns", QStringLiteral("Nouns"));
    // The nouns panel is the tab page itself.
    PanelNouns = TabSheetNouns;

    // "Technical parameters"
    TabSheetTech = addMainPage("TabSheetTech", QStringLiteral("Technical parameters"));
    auto *tech = new QVBoxLayout(TabSheetTech);
    FrameFindexecLimits = picker("FrameFindexecLimits", QStringLiteral("Limits definitons"), TabSheetTech, tech);
    FrameFindexecRules = picker("FrameFindexecRules", QStringLiteral("Rule definitions"), TabSheetTech, tech);
    FrameFindexecMetrics = picker("FrameFindexecMetrics", QStringLiteral("Metrics definitions"), TabSheetTech, tech);
    FrameFindexecFunctab = picker("FrameFindexecFunctab", QStringLiteral("Function table"), TabSheetTech, tech);
    FrameFindexecSpecs = picker("FrameFindexecSpecs", QStringLiteral("Specs definitons"), TabSheetTech, tech);
    FrameFindexecAnal = picker("FrameFindexecAnal", QStringLiteral("Anal program "), TabSheetTech, tech);
    FrameFindexecTransf = picker("FrameFindexecTransf", QStringLiteral("Export file converter program"), TabSheetTech, tech);
    FrameFindexecEditor = picker("FrameFindexecEditor", QStringLiteral("External editor && viewer"), TabSheetTech, tech);
    FrameFindexecScanner = picker("FrameFindexecScanner", QStringLiteral("Word scanner program"), TabSheetTech, tech);
    FrameFindexecTstDesign =
        picker("FrameFindexecTstDesign", QStringLiteral("Test design generator program"), TabSheetTech, tech);
    FrameFindexecSearch = picker("FrameFindexecSearch", QStringLiteral("Search program"), TabSheetTech, tech);
    FrameFindexecTstSpecTemplate =
        picker("FrameFindexecTstSpecTemplate", QStringLiteral("Test specification template"), TabSheetTech, tech);
    // A missing editor must not hold up a job.
    FrameFindexecEditor->setOptional(true);
    buildSettingsGroup(tech);
    // Editing the settings text marks the job modified only when the user does it, not when
    // showSettingsText writes it.
    connect(MemoToolNameDefault, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            sharedChange();
    });
    connect(ButtonApplyINI, &QPushButton::clicked, this, [this] { ApplyChanges(); });

    PageControlEditor = buildViewerPage("PageControlEditor");
    ViewerPages = std::make_unique<TViewerPages>(PageControlEditor, *MyStB);
    PrintCommands = std::make_unique<TPrintCommands>(*MyStB, this);
    // The program's own page changes keep the messages, such as a run's errors
    // when its log comes up.
    ViewerPages->OnShow = [this] {
        // Raises m_keepMessages only for the duration of the page switch, so the currentChanged
        // handler leaves the status message in place.
        const QScopedValueRollback keep(m_keepMessages, true);
        showViewerPage(true);
    };
    ViewerPages->OnLastPageClosed = [this] {
        const QScopedValueRollback keep(m_keepMessages, true);
        showViewerPage(false);
    };
    ViewerCommands = std::make_unique<TViewerCommands>(*ViewerPages, *MyStB, this);
    // These getters read the job when called, so the viewer always sees the current output
    // directory and language code.
    ViewerCommands->OutputDirectory = [this] { return Job->OutputDirectory(); };
    ViewerCommands->LanguageCode = [this] { return Job->LanguageCode(); };
    ViewerCommands->KindNumber = kind();
    ViewerCommands->RunCommand = [this](const std::function<void()> &command) { runCommand(command); };
    // Builds one entry per derived source with its path, component, module and bare file name,
    // under the job's common root.
    ViewerCommands->DefiSourceLookup = [this] {
        TDefiSourceLookup lookup{Job->CommonRoot(), Job->LanguageCode(), {}, {}};
        for (int i = 0; i < Analysis->Sources.Derived().size(); ++i) {
            const TSourceDerived d = Analysis->Sources.DerivedAt(i);
            const QString path = Analysis->Sources.PathAt(i);
            lookup.Files << TDefiJobFile{path, d.Component, d.Module, QFileInfo(path).fileName()};
        }
        return lookup;
    };
    // Reuses the source lookup and adds the long extensions from the extension map. Each line is
    // split at its first '=' and both sides are trimmed: "cbl = cob" gives the pair ("cbl",
    // "cob"). Lines without '=', or starting with it, are skipped because eq must be above 0.
    ViewerCommands->SpecsJob = [this] {
        TSpecsJob job{Job->OutputDirectory(), Job->LanguageCode(), ViewerCommands->DefiSourceLookup(), Settings->AutoExpand(),
                      Settings->CompressedTree()};
        for (const QString &line : Analysis->Staging.ExtensionMap())
            if (const qsizetype eq = line.indexOf(u'='); eq > 0)
                job.Sources.LongExtensions << qMakePair(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
        return job;
    };

    // A page change clears the status message unless m_keepMessages is raised. On the language
    // page it moves focus to the job's active button, but only when that button exists and is
    // enabled.
    connect(PageControlMain, &QTabWidget::currentChanged, this, [this] {
        if (!m_keepMessages)
            MyStB->ClearMessage();
        QWidget *page = PageControlMain->currentWidget();
        if (page == languagePage())
            if (QRadioButton *b = languageButton(Job ? Job->ActiveButton() : QString()); b && b->isEnabled())
                b->setFocus();
    });

    // The name edits reach the job only on editingFinished, not on each keystroke. The text is
    // copied before the command runs, and nothing happens while the window is showing the job or
    // before the job exists.
    for (QLineEdit *e : {EditProductName, EditSystemName, EditSystemVersion})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (m_showing || !Job)
                return;
            const QString text = e->text();
            runCommand([this, e, text] {
                if (e == EditProductName)
                    Job->SetProductName(text);
                else if (e == EditSystemName)
                    Job->SetSystemName(text);
                else
                    Job->SetVersion(text);
            });
        });
    resize(1000, 700);
}

// Every action runs inside runCommand. The job's ActionGate is called first with the action's
// category and caption, then the handler runs; an action without a handler shows the not-available
// warning. Each action is added to the window, so its shortcut works, and to Actions, which
// actionByCaption and applyPreviewSwitch search.
QAction *TfrmOstrinMain::makeAction(const char *name, const QString &category, const QString &caption,
                                    std::function<void()> handler)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    a->setProperty(kCategory, category);
    connect(a, &QAction::triggered, this, [this, a, handler] {
        runCommand([this, a, &handler] {
            gate(a);
            if (handler)
                handler();
            else
                notAvailable(a);
        });
    });
    addAction(a);
    Actions << a;
    return a;
}

// Hands the preview flag to PrintCommands and renames every other Print-category action through
// PrintCaption. The caption is derived from the action's current text on each call.
void TfrmOstrinMain::applyPreviewSwitch()
{
    const bool preview = ActPreviewBeforePrinting->isChecked();
    PrintCommands->PreviewBeforePrinting = preview;
    for (QAction *a : std::as_const(Actions))
        if (a != ActPreviewBeforePrinting && a->property(kCategory).toString() == QLatin1String("Print"))
            a->setText(TPrintCommands::PrintCaption(a->text(), preview));
}

void TfrmOstrinMain::notAvailable(QAction *action)
{
    // Strips accelerator ampersands and spaces: "&Print " gives "Print is not available in this
    // version".
    MyStB->ShowWarning(action->text().remove(u'&').trimmed() + QStringLiteral(" is not available in this version"));
}

void TfrmOstrinMain::gate(QAction *action)
{
    // The category and caption go to the job, so the job can decide on an action without knowing
    // this window's objects.
    Job->ActionGate(action->property(kCategory).toString(), action->text());
}

void TfrmOstrinMain::buildActions()
{
    // These strings are the category values stored on the actions; SetCategoryVisible switches the
    // ExtraActions, Pelmar and WordList categories as a whole by them.
    const QString P = QStringLiteral("Project"), F = QStringLiteral("FileCollect"), G = QStringLiteral("Generate"),
                  V = QStringLiteral("Viewer"), H = QStringLiteral("Help"), X = QStringLiteral("ExtraActions"),
                  R = QStringLiteral("Results"), W = QStringLiteral("WordList"), PM = QStringLiteral("Pelmar");
    ActNewProject = makeAction("ActNewProject", P, QStringLiteral("New job"), [this] { Job->NewJob(); });
    ActOpenProject = makeAction("ActOpenProject", P, QStringLiteral("&Open existing job"), [this] { Job->OpenJob(); });
    ActSaveProject = makeAction("ActSaveProject", P, QStringLiteral("&Save "), [this] { Job->SaveJob(false); });
    ActSaveProjectAs = makeAction("ActSaveProjectAs", P, QStringLiteral("Save job as..."), [this] { Job->SaveJob(true); });
    ActCloseAll = makeAction("ActCloseAll", P, QStringLiteral("&Exit"), [this] { close(); });
    ActAddfiles = makeAction("ActAddfiles", F, QStringLiteral("Add &files to the job"), [this] {
        // Switches to the names page first, so the list that receives the files is in view.
        PageControlMain->setCurrentWidget(TabSheetNames);
        Analysis->Sources.AddFilesFromDialog();
    });
    ActAddDirectories = makeAction("ActAddDirectories", F, QStringLiteral("Add complete directories "),
                                   [this] { Analysis->Sources.AddDirectoryFromDialog(); });
    // The list command codes are 0 reverse, 1 select all, 2 unselect all, 3 remove unchecked and 4
    // remove duplicates; listCommand picks the target list itself.
    ActRemoveFiles = makeAction("ActRemoveFiles", F, QStringLiteral("Remove &unchecked list items"),
                                [this] { listCommand(ActRemoveFiles, 3); });
    ActRemoveDuplicates = makeAction("ActRemoveDuplicates", F, QStringLiteral("Remove duplicates"),
                                     [this] { listCommand(ActRemoveDuplicates, 4); });
    ActToggleComponent = makeAction("ActToggleComponent", F, QStringLiteral("Toggle whole component"), [this] {
        // Acts on the source list's current row, which is -1 when no item is current.
        Analysis->Sources.ToggleComponent(CheckListBoxSelectedFiles->currentIndex().row());
    });
    ActToggleModule = makeAction("ActToggleModule", F, QStringLiteral("Toggle whole module"), [this] {
        Analysis->Sources.ToggleModule(CheckListBoxSelectedFiles->currentIndex().row());
    });
    ActToggleSelect = makeAction("ActToggleSelect", F, QStringLiteral("&Reverse the selection"),
                                 [this] { listCommand(ActToggleSelect, 0); });
    ActSelectAll = makeAction("ActSelectAll", F, QStringLiteral("Select &all items in the list"),
                              [this] { listCommand(ActSelectAll, 1); });
    ActUnselectAll = makeAction("ActUnselectAll", F, QStringLiteral("&Unselect all of the items"),
                                [this] { listCommand(ActUnselectAll, 2); });
    ActCalculateCommonRoot = makeAction("ActCalculateCommonRoot", F, QStringLiteral("Analyze component/modul structure"),
                                        [this] { Analysis->Sources.AnalyseStructure(false); });
    ActCalculateCommonRootStrict = makeAction("ActCalculateCommonRootStrict", F,
                                              QStringLiteral("Recalculate modular structure"),
                                              [this] { Analysis->Sources.AnalyseStructure(true); });
    // A checkable action already holds its new state when triggered, so isChecked is the value the
    // user just chose.
    ActNameByDirectory = makeAction("ActNameByDirectory", F, QStringLiteral("Name by directory"), [this] {
        Job->SetNameByDirectory(ActNameByDirectory->isChecked());
        Job->SetModified(true);
    });
    ActNameByDirectory->setCheckable(true);
    ActCountLinesOnly = makeAction("ActCountLinesOnly", F, QStringLiteral("Count source lines"),
                                   [this] { Analysis->CountSourceLines(RunOptions()); });
    // Plans the reset from the job's request, and a non-empty refusal goes to ErrorAndAbort. The
    // run state is forgotten whatever the answer; Execute runs only when the plan lists files and
    // the user answers Yes, and it reports through the progress panel.
    ActRestartProject = makeAction("ActRestartProject", F, QStringLiteral("Reset output"), [this] {
        const TResetPlan plan = OutputReset::Plan(OutputReset::RequestOf(*Job));
        if (!plan.refusal.isEmpty())
            MyStB->ErrorAndAbort(plan.refusal);
        OutputReset::ForgetRunState(*Analysis, *Job);
        if (!plan.files.isEmpty() && Dialogs::message(TMsgDlgType::Warning, plan.Question(), mbYesNo, 0, this) == mbYes)
            OutputReset::Execute(plan, m_panelProgress.get());
    });
    ActRunAnal = makeAction("ActRunAnal", G, QStringLiteral("Start Analysis"), [this] { RunTool(TRunType::Analysis); });
    // No handler: triggering it shows the not-available warning after the gate.
    ActRunPreScanner = makeAction("ActRunPreScanner", G, QStringLiteral("Start pre-scanner"));
    ActCancelRun = makeAction("ActCancelRun", G, QStringLiteral("Skip the rest of processing (&Cancel run)"),
                              [this] { Analysis->Runner.CancelRun(); });
    // While on, a run reports its command line instead of starting the tool.
    ActDontRun = makeAction("ActDontRun", G, QStringLiteral("Stop before starting COBOL subtask"),
                            [this] { Analysis->Runner.Prohibited = ActDontRun->isChecked(); });
    ActDontRun->setCheckable(true);
    ActRunTransform = makeAction("ActRunTransform", G, QStringLiteral("Convert export files"),
                           [this] { RunTool(TRunType::ExportConversion); });
    ActSearch = makeAction("ActSearch", G, QStringLiteral("Search"), [this] { RunTool(TRunType::Search); });
    ActTestSpec = makeAction("ActTestSpec", G, QStringLiteral("Create Test Specificaton"));
    ActTestDesign = makeAction("ActTestDesign", G, QStringLiteral("Start test design"));
    ActProduceTestProfile = makeAction("ActProduceTestProfile", G, QStringLiteral("Produce Test Profile"));
    ActProduceTestTrace = makeAction("ActProduceTestTrace", G, QStringLiteral("Produce Test Trace"));
    ActProduceTestCoverage = makeAction("ActProduceTestCoverage", G, QStringLiteral("Produce Test Coverage"));
    ActProduceTestMetric = makeAction("ActProduceTestMetric", G, QStringLiteral("Produce Test Metric"));
    ActProduceTestCaseRelations =
        makeAction("ActProduceTestCaseRelations", G, QStringLiteral("Produce TestCase/Code Relations"));
    ActSelectTestCaseFile = makeAction("ActSelectTestCaseFile", F, QStringLiteral("Select TestCase file"));
    ActSelectMethodFile = makeAction("ActSelectMethodFile", F, QStringLiteral("Select Method file"));
    ActSelectTestLog = makeAction("ActSelectTestLog", F, QStringLiteral("Select test execution log"));
    ActSelectTraceFiles = makeAction("ActSelectTraceFiles", F, QStringLiteral("Select trace files"));
    ActSelectDefectFile = makeAction("ActSelectDefectFile", F, QStringLiteral("Select Defect file"));
    ActViewMethodList = makeAction("ActViewMethodList", V, QStringLiteral("View/Edit method list"));
    ActModuleRanking = makeAction("ActModuleRanking", G, QStringLiteral("Rank modules"), [this] {
        // Executing the limits dialog with the module-ranking button, found by name; the lookup
        // gives null when no button has that name. A cancelled dialog goes to ErrorAndAbort with
        // its message.
        if (!frmGetLimits->Execute(findChild<QPushButton *>(QStringLiteral("BitBtnModuleRanking"))))
            MyStB->ErrorAndAbort(QStringLiteral("No modul ranking list produced"));
        const TModuleRankingLimits limits = frmGetLimits->Limits();
        const TWaitCursor wait;
        // Runs under a wait cursor with the panel progress and the settings' directory limit; the
        // report file it names opens in a viewer page.
        TModuleRanking ranking(*MyStB, m_panelProgress.get(), Settings->BigDirectoryLimit());
        ViewerPages->Open(ranking.Run(Job->OutputDirectory(), limits).reportFile, Job->OutputDirectory());
    });
    // Kind 8 ranks its archive; a statistic's errors come as its dialog.
    const auto showStatistic = [this](bool ranking) {
        // StatisticKindFor yields an optional; when the configuration's statistic mode has no kind
        // for the request, nothing is shown.
        if (const auto k = StatisticKindFor(Language->Configuration().StatisticMode, ranking))
            PrintCommands->ShowStatistic(*k, ArchiveNamesOf(*Job));
    };
    ActSpecRanking = makeAction("ActSpecRanking", PM, QStringLiteral("Rank deficiencies by document"), [this, showStatistic] {
        // Only kind 8 shows the ranking statistic; every other kind gets the not-available warning
        // although the action has a handler.
        if (kind() == 8)
            showStatistic(true);
        else
            notAvailable(ActSpecRanking);
    });
    ActDeficiencyRanking = makeAction("ActDeficiencyRanking", G, QStringLiteral("Rank deficiencies"), [this] {
        const TWaitCursor wait;
        TDeficiencyRanking ranking(*MyStB, m_panelProgress.get(), Settings->BigDirectoryLimit());
        ViewerPages->Open(ranking.Run(Job->OutputDirectory()).reportFile, Job->OutputDirectory());
    });
    ActCompoundMetrics = makeAction("ActCompoundMetrics", R, QStringLiteral("Calculate compound metrics"), [this] {
        // A modal dialog on the stack, filled from the job's names and output folder before it
        // runs.
        TfrmCompoundMetrics dialog(Job->ProductName(), Job->OutputDirectory(), Job->SystemName(), *MyStB, this);
        dialog.PreviewBeforePrinting = PrintCommands->PreviewBeforePrinting;
        dialog.Fill();
        dialog.exec();
    });
    ActDefectStatistic = makeAction("ActDefectStatistic", PM, QStringLiteral("View Defect Statistic Report"),
                                    [showStatistic] { showStatistic(false); });
    ActViewDefis = makeAction("ActViewDefis", V, QStringLiteral("Open deficiency reports"), [this] {
        // When the reports open, the source sort is triggered, so the tree starts in that order
        // and that sort action is the checked one.
        if (ViewerCommands->ViewDefis())
            ActSortBySource->trigger();
    });
    ActViewDefis->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    const QString S = QStringLiteral("Sort");
    ActSortBySource = makeAction("ActSortBySource", S, QStringLiteral("Sort by source file name"),
                                 [this] { ViewerCommands->SortDefis(TDefiSortOrder::BySource); });
    ActSortByLevel = makeAction("ActSortByLevel", S, QStringLiteral("Sort by deficiency level"),
                                [this] { ViewerCommands->SortDefis(TDefiSortOrder::ByLevel); });
    ActSortByRuleName = makeAction("ActSortByRuleName", S, QStringLiteral("Sort by rules"),
                                   [this] { ViewerCommands->SortDefis(TDefiSortOrder::ByRuleName); });
    // A QActionGroup is exclusive by default, so checking one sort order unchecks the other two.
    auto *sortOrder = new QActionGroup(this);   // one order is marked
    for (QAction *a : {ActSortBySource, ActSortByLevel, ActSortByRuleName})
        sortOrder->addAction(a)->setCheckable(true);
    ActViewSpecs = makeAction("ActViewSpecs", V, QStringLiteral("Open specification listings"), [this] { ViewerCommands->ViewSpecs(); });
    ActViewSpecs->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    ActViewTestCases = makeAction("ActViewTestCases", V, QStringLiteral("View & Edit Test Cases"));
    ActViewMetrics = makeAction("ActViewMetrics", V, QStringLiteral("Show metrics"), [this] { ViewerCommands->ViewMetrics(); });
    ActViewMetrics->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    ActXMLEditor = makeAction("ActXMLEditor", V, QStringLiteral("XML Editor"));
    ActViewGeneral = makeAction("ActViewGeneral", V, QStringLiteral("Open a file in the general internal viewer"),
                                [this] { ViewerCommands->ViewGeneral(); });
    ActViewGeneral->setShortcut(QKeySequence(QStringLiteral("Ctrl+W")));
    ActViewParameters = makeAction("ActViewParameters", X, QStringLiteral("Show XML parameter file in a viewer tab"), [this] {
        // Opens last.xml in the output folder, adding a '/' between them only when the folder
        // lacks one, and only if the file exists.
        ViewerCommands->OpenWhenExists(WithTrailingChar(Job->OutputDirectory(), u'/') + QStringLiteral("last.xml"));
    });
    ActViewNotepad = makeAction("ActViewNotepad", V, QStringLiteral("Call external editor"),
                                [this] { ViewerCommands->CallExternalEditor(FrameFindexecEditor->Edit->text()); });
    ActCloseTab = makeAction("ActCloseTab", V, QStringLiteral("Close current page"), [this] { closeCurrentPage(); });
    ActCloseTab->setShortcut(QKeySequence(QStringLiteral("Ctrl+F4")));
    ActCloseAllPages = makeAction("ActCloseAllPages", V, QStringLiteral("Close all editor pages"),
                                  [this] { ViewerPages->CloseAll(); });
    ActFindText = makeAction("ActFindText", QStringLiteral("Sort"), QStringLiteral("&Find text "),
                             [this] { ViewerCommands->ShowFindDialog(); });
    ActFindText->setShortcut(QKeySequence(QStringLiteral("Ctrl+F")));
    ActSelectFont = makeAction("ActSelectFont", V, QStringLiteral("Select font for the viewer/printer"),
                               [this] { ViewerPages->ChooseFont(this); });
    ActViewProductLog = makeAction("ActViewProductLog", V, QStringLiteral("View product log (<Productname>.log)"),
                                   [this] { openLogFile(Analysis->ProductLogFile()); });
    ActViewProductLog->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    ActViewConsoleLog = makeAction("ActViewConsoleLog", V, QStringLiteral("View console log from the last run"),
                                   [this] { openLogFile(Analysis->ConsoleLogFile()); });
    // Exactly one of the two is offered. They are no viewers: the pane needs no job names.
    const QString C = QStringLiteral("Console");
    // showConsole keeps this pair complementary: only the action that changes the current state is
    // visible and enabled.
    ActSwitchOnLog = makeAction("ActSwitchOnLog", C, QStringLiteral("Show console"), [this] { showConsole(true); });
    ActSwitchOnLog->setCheckable(true);
    ActSwitchOffLog = makeAction("ActSwitchOffLog", C, QStringLiteral("Hide console"), [this] { showConsole(false); });
    ActImportWordList = makeAction("ActImportWordList", W, QStringLiteral("Import a word list"));
    const QString PR = QStringLiteral("Print");
    ActPrintCurrent = makeAction("ActPrintCurrent", PR, QStringLiteral("&Print "), [this] {
        // Prints the active viewer's file with the viewer's current font; with no active viewer
        // nothing happens.
        if (const TFrameViewerBase *viewer = ViewerPages->ActiveFrame()) {
            PrintCommands->Font = ViewerPages->Font();
            PrintCommands->PrintFile(viewer->FileName());
        }
    });
    ActPrintCurrent->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    ActPreviewBeforePrinting = makeAction("ActPreviewBeforePrinting", PR, QStringLiteral("Preview before printing"), [this] {
        Job->SetPreviewBeforePrinting(ActPreviewBeforePrinting->isChecked());
        Job->SetModified(true);
        applyPreviewSwitch();
    });
    ActPreviewBeforePrinting->setCheckable(true);
    ActSelectPrinter = makeAction("ActSelectPrinter", PR, QStringLiteral("Select printer"),
                                  [this] { PrintCommands->SelectPrinter(); });
    ActPrintFile = makeAction("ActPrintFile", PR, QStringLiteral("Print a file(s)"), [this] {
        PrintCommands->Font = ViewerPages->Font();
        // The dialog starts in the output folder and is given the kind and language code.
        PrintCommands->PrintFileFromDialog(Job->OutputDirectory(), kind(), Job->LanguageCode());
    });
    ActShowAdvanced = makeAction("ActShowAdvanced", H, QStringLiteral("Show extended options"), [this] {
        PageControlMain->setCurrentWidget(TabSheetNames);
        ApplyShowAdvanced();
    });
    ActWriteINIFile = makeAction("ActWriteINIFile", X, QStringLiteral("Save initialisation parameters"),
                                 [this] { SaveSettings(); });
    ActWriteINIFile->setToolTip(QStringLiteral("Save initialisation parameters to disk (...Anal.INI)"));
    ActHelpShell = makeAction("ActHelpShell", H, QStringLiteral("Help on Ostrin shell"), [this] { showHelp(0); });
    // The context numbers are ignored by showHelp, which opens the help file itself.
    ActHelpContents = makeAction("ActHelpContents", H, QStringLiteral("Contents"), [this] { showHelp(9999); });
    ActAbout = makeAction("ActAbout", H, QStringLiteral("About"), [this] {
        TAboutBoxDlg about;
        // The about box shows the tool root directory chosen in FormCreate.
        about.MemoContent = QStringLiteral("Tool root directory : \r\n") + ToolRootDir;
        about.Execute(this);
    });

    // Starting states: the extended-options action stays hidden until FormShow reads the command
    // line, cancel is enabled only through OnCancelEnabled during a run, and save only through
    // OnModifiedChanged.
    ActShowAdvanced->setCheckable(true);
    ActShowAdvanced->setVisible(false);
    ActCancelRun->setEnabled(false);
    ActSaveProject->setEnabled(false);
    showConsole(false);

    // The buttons trigger the actions and take their captions, so their enabled and visible states
    // follow the actions.
    BindButtonToAction(BitBtnRunTool, ActRunAnal, ActRunAnal->text());
    BindButtonToAction(BitBtnRestartProject, ActRestartProject, ActRestartProject->text());
    BindButtonToAction(BitBtnAddFiles, ActAddfiles, ActAddfiles->text());
    BindButtonToAction(BitBtnAddDirectories, ActAddDirectories, ActAddDirectories->text());
    BindButtonToAction(BitBtnImportWordList, ActImportWordList, ActImportWordList->text());
    // The settings group's write button goes through the action, so it runs under the same gate
    // and error handling.
    connect(ButtonWriteINIFile, &QPushButton::clicked, ActWriteINIFile, &QAction::trigger);
}

// Builds the menu bar and two context menus from the actions created in buildActions; an action
// can sit in several menus and stays one object.
void TfrmOstrinMain::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu"));
    m_menuFile = bar->addMenu(QStringLiteral("&File"));
    m_menuFile->addActions({ActOpenProject, ActNewProject, ActSaveProject, ActSaveProjectAs});
    m_menuFile->addSeparator();
    m_menuFile->addAction(ActCloseAll);
    QMenu *actions = bar->addMenu(QStringLiteral("&Actions"));
    actions->addActions({ActAddfiles, ActAddDirectories, ActRemoveFiles, ActCalculateCommonRoot,
                         ActCalculateCommonRootStrict, ActNameByDirectory, ActCountLinesOnly});
    actions->addSeparator();
    actions->addActions({ActRunAnal, ActRunPreScanner, ActRunTransform, ActSearch, ActTestSpec, ActTestDesign,
                         ActProduceTestProfile, ActProduceTestTrace, ActProduceTestCoverage, ActProduceTestMetric,
                         ActProduceTestCaseRelations, ActCancelRun, ActDontRun, ActRestartProject});
    actions->addSeparator();
    actions->addActions({ActModuleRanking, ActSpecRanking, ActDeficiencyRanking, ActCompoundMetrics, ActDefectStatistic,
                         ActImportWordList});
    actions->addSeparator();
    actions->addActions({ActShowAdvanced, ActWriteINIFile});
    QMenu *viewers = bar->addMenu(QStringLiteral("&Viewers"));
    viewers->addActions({ActViewDefis, ActViewSpecs, ActViewTestCases, ActViewMetrics, ActXMLEditor, ActViewGeneral,
                         ActViewMethodList});
    viewers->addSeparator();
    viewers->addActions({ActFindText, ActSelectFont, ActViewNotepad, ActCloseTab, ActCloseAllPages});
    viewers->addSeparator();
    viewers->addActions({ActSortBySource, ActSortByLevel, ActSortByRuleName});
    viewers->addSeparator();
    viewers->addActions({ActSelectPrinter, ActPreviewBeforePrinting, ActPrintFile});
    QMenu *logs = bar->addMenu(QStringLiteral("&Logs"));
    logs->addActions({ActViewProductLog, ActViewConsoleLog, ActViewParameters, ActSwitchOnLog, ActSwitchOffLog});

    PopupMenuViewer = new QMenu(this);
    PopupMenuViewer->setObjectName(QStringLiteral("PopupMenuViewer"));
    PopupMenuViewer->addActions({ActCloseTab, ActCloseAllPages, ActPrintCurrent});
    PopupMenuViewer->addSeparator();
    PopupMenuViewer->addActions({ActViewGeneral, ActViewDefis, ActViewSpecs, ActViewTestCases, ActViewMetrics});
    PopupMenuViewer->addSeparator();
    PopupMenuViewer->addActions({ActViewProductLog, ActViewConsoleLog, ActViewParameters});
    // Each page's "Print" button prints through the shell's print command.
    ViewerPages->PrintAction = ActPrintCurrent;
    PopupMenuDefiTreeView = new QMenu(this);
    PopupMenuDefiTreeView->setObjectName(QStringLiteral("PopupMenuDefiTreeView"));
    PopupMenuDefiTreeView->addActions({ActSortBySource, ActSortByRuleName, ActSortByLevel});
    PopupMenuDefiTreeView->addSeparator();
    PopupMenuDefiTreeView->addAction(ActFindText);
    // The viewer commands show this menu on the deficiency tree.
    ViewerCommands->DefiTreeMenu = PopupMenuDefiTreeView;
    // The viewer tab's context menu is raised by hand so it pops up at the clicked point mapped to
    // screen coordinates.
    PageControlEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PageControlEditor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenuViewer->popup(PageControlEditor->mapToGlobal(at)); });
    QMenu *help = bar->addMenu(QStringLiteral("Help"));
    help->addActions({ActHelpShell, ActHelpContents});
    help->addSeparator();
    help->addAction(ActAbout);

    // With ActionsContextMenu the widget's own action list becomes its context menu, so these
    // additions are the menu.
    CheckListBoxSelectedFiles->setContextMenuPolicy(Qt::ActionsContextMenu);
    CheckListBoxSelectedFiles->addActions({ActAddfiles, ActAddDirectories, ActRemoveFiles, ActRemoveDuplicates,
                                           ActToggleComponent, ActToggleModule, ActToggleSelect, ActSelectAll,
                                           ActUnselectAll, ActCountLinesOnly, ActSelectTestCaseFile, ActSelectMethodFile,
                                           ActSelectTestLog, ActSelectTraceFiles, ActSelectDefectFile});
    // The other lists offer the list commands on themselves.
    for (QAbstractItemView *list : otherCheckLists()) {
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        list->addActions({ActToggleSelect, ActSelectAll, ActUnselectAll, ActRemoveFiles, ActRemoveDuplicates});
    }
}

// Creates the cores in dependency order: settings, the job over the settings, the language over
// both, then the analysis over job and language; job and language are linked both ways through
// SetLanguage. buildSourceHooks must come after the analysis, since it binds to Analysis->Sources.
// The rest installs the callbacks through which the cores drive the window.
void TfrmOstrinMain::buildCore()
{
    Settings = std::make_unique<TShellSettings>(MyStB, m_programPath, Row);
    Job = std::make_unique<TShellJob>(*Settings, MyStB);
    Language = std::make_unique<TShellLanguage>(*Settings, *Job, MyStB);
    Job->SetLanguage(Language.get());
    Job->SetHost(m_host);
    Analysis = std::make_unique<TShellAnalysis>(*Job, *Language, MyStB);
    buildSourceHooks();

    hookSettings(*Settings, ActViewConsoleLog, [this] { Job->SetModifiedDirectly(false); }, [this] { showSettingsText(); });
    Settings->OnNameByDirectory = [this](bool on) { Job->SetNameByDirectory(on); };

    Job->OnCaptionChanged = [this](const QString &caption) { setWindowTitle(caption); };
    Job->OnModifiedChanged = [this](bool modified) { ActSaveProject->setEnabled(modified); };
    // The failing field is named by object name. The output frame's name maps to its inner edit,
    // because the frame itself carries ShellJobNames::OutputFrame and cannot take the text focus.
    Job->OnNameError = [this](const QString &edit) {
        PageControlMain->setCurrentWidget(TabSheetNames);
        QWidget *w = edit == ShellJobNames::OutputFrame ? FrameFindDirectoryOutputDir->Edit
                                                          : findChild<QWidget *>(edit);
        if (w)
            w->setFocus();
    };
    Job->OnShowNamesPage = [this] { PageControlMain->setCurrentWidget(TabSheetNames); };
    Job->OnNewJobReset = [this] { newJobReset(); };
    Job->WriteWindowState = [this](TStreamToIniCore &ini) { writeWindowState(ini); };
    Job->RestoreWindowState = [this](const TStreamToIniCore &ini) { restoreWindowState(ini); };
    Job->CheckOutputDirectory = [this] { checkOutputDirectory(); };
    // m_closing makes closeEvent skip the close request; the close is queued to the event loop so
    // the command in progress finishes first.
    Job->CloseShell = [this] {
        m_closing = true;
        QTimer::singleShot(0, this, [this] { close(); });
    };
    // Each page may ask to save its changes first.
    Job->CloseViewerPages = [this] {
        // Loops until CloseCurrent returns false, which ends it both when no page is left and when
        // a page refuses to close; the hook reports true either way.
        while (ViewerPages->CloseCurrent()) {
        }
        return true;
    };

    // Unchecks every other button on the chosen button's page and checks the chosen one. With no
    // button of that name, the condition holds for every button, so all language buttons end up
    // unchecked.
    Language->OnClearOtherGroups = [this](const QString &name) {
        QRadioButton *chosen = languageButton(name);
        for (QRadioButton *b : languageButtons())
            if (b != chosen && (!chosen || b->property(kLanguagePage) == chosen->property(kLanguagePage)))
                b->setChecked(false);
        if (chosen)
            chosen->setChecked(true);
    };
    // A button whose language failed is unchecked and disabled, so it cannot be chosen again until
    // syncLanguageButtons enables it.
    Language->OnButtonFailed = [this](const QString &name) {
        if (QRadioButton *b = languageButton(name)) {
            b->setChecked(false);
            b->setEnabled(false);
        }
    };
    Language->OnAnalyserCaption = [this](const QString &caption) { FrameFindexecAnal->LabelFindExec->setText(caption); };
    // The analysis takes the configuration before the window applies it to pages and actions.
    Language->OnConfiguration = [this](const TLanguageConfiguration &c) {
        Analysis->ApplyConfiguration(c);
        applyConfiguration(c);
    };
    Language->OnPickerDefaults = [this](const TPickers &p) { applyPickerDefaults(p); };
    Language->ValidatePickers = [this] { return validatePickers(); };
    Language->OnShowTechnicalPage = [this] {
        setPageVisible(TabSheetTech, true);
        PageControlMain->setCurrentWidget(TabSheetTech);
    };
    Language->OnActionsEnabled = [this](bool analysis, bool convert, bool preScanner) {
        ActRunAnal->setEnabled(analysis);
        ActRunTransform->setEnabled(convert);
        ActRunPreScanner->setEnabled(preScanner);
    };
    // m_showing keeps the index change from calling ChooseLanguageVersion; the group is shown only
    // when there are two or more versions.
    Language->OnVersions = [this](const QStringList &versions) {
        const QScopedValueRollback guard(m_showing, true);
        RadioGroupLanguageVersion->SetItems(versions);
        RadioGroupLanguageVersion->SetItemIndex(0);
        RadioGroupLanguageVersion->setVisible(versions.size() > 1);
    };
    Language->CheckOutputDirectory = [this] { checkOutputDirectory(); };
    // True when the language page's tab is visible in the main tab widget.
    Language->LanguagePageVisible = [this] { return PageControlMain->isTabVisible(PageControlMain->indexOf(languagePage())); };

    FrameFindDirectoryOutputDir->Reporter = MyStB;
    // A folder dropped or browsed to is checked as a typed one is.
    FrameFindDirectoryOutputDir->OnDirectoryChanged = [this](QObject *) {
        Job->SetModified(true);
        applyOutputDirectoryCheck();
    };
    // Each typed character updates the job's output folder without checking it; the check runs
    // when the edit is left, through OnBeforeCheck set in FormShow.
    connect(FrameFindDirectoryOutputDir->Edit, &QLineEdit::textChanged, this, [this] {
        if (!m_showing)
            Job->SetOutputDirectory(FrameFindDirectoryOutputDir->DirectoryWithoutDelimiter());
    });
    // Every picker frame reports to the status bar.
    for (TFrameFindexec *f : findChildren<TFrameFindexec *>())
        f->StatusBar = MyStB;
}

// Clones the run or add-files button for each extra button definition whose action exists, matched
// by caption or object name. The clone is named "BitBtn" plus the action name without its first
// three characters, so "ActRunPreScanner" gives "BitBtnRunPreScanner". RowBelow puts it one tag,
// meaning one row, below its source button.
void TfrmOstrinMain::addExtraButtons()
{
    bool first = true;
    // Each source button starts as its own last entry in the tab order; later clones of that
    // source chain after the previous one.
    QHash<QPushButton *, QWidget *> lastInOrder{{BitBtnRunTool, BitBtnRunTool}, {BitBtnAddFiles, BitBtnAddFiles}};
    for (const Ostrin::TExtraButton &extra : Presentation.ExtraButtons) {
        QAction *a = actionByCaption(extra.Action);
        // Definitions naming an action this window does not have are skipped.
        if (!a)
            continue;
        QPushButton *from = extra.From == Ostrin::TExtraButton::AddFiles ? BitBtnAddFiles : BitBtnRunTool;
        auto *button = new QPushButton(from->parentWidget());
        button->setObjectName(QStringLiteral("BitBtn") + a->objectName().mid(3));
        button->setIcon(from->icon());
        button->setMinimumHeight(from->minimumHeight());
        SetWidgetTag(button, WidgetTag(from) + (extra.RowBelow ? 1 : 0));
        BindButtonToAction(button, a, a->text());
        // "Start pre-scanner" comes first in the tab order, the others after the button they are cloned from.
        if (first) {
            QWidget::setTabOrder(button, from);
            first = false;
        } else {
            QWidget::setTabOrder(lastInOrder[from], button);
            lastInOrder[from] = button;
        }
    }
}

void TfrmOstrinMain::arrangeButtons()
{
    // Guards against re-entry while arranging, since moving buttons can resize their panel; resize
    // events reach arrangeButtons only through a queued call.
    if (m_arranging)
        return;
    const QScopedValueRollback guard(m_arranging, true);
    for (QWidget *panel : {PanelCommands, BitBtnAddFiles->parentWidget()}) {
        // Only buttons the user can see take part: a panel on a page not shown waits for its show.
        if (!panel->isVisible())
            continue;
        // After the buttons are placed, the panel's minimum height is the lowest visible button's
        // bottom plus 4 pixels: a bottom at 57 gives 61.
        ArrangeFormButtons(this, -1, panel);
        int bottom = 0;
        for (QPushButton *b : panel->findChildren<QPushButton *>())
            if (!b->isHidden())
                bottom = std::max(bottom, b->geometry().bottom());
        panel->setMinimumHeight(bottom + 4);
    }
}

// The order matters. UI, actions and menus come first because buildCore's hooks bind to them. Row
// and Presentation are chosen before buildCore because the settings take Row. Settings are loaded
// inside RunCommand, so a failure is reported on the status bar instead of escaping the
// constructor.
void TfrmOstrinMain::FormCreate()
{
    buildUi();
    buildActions();
    buildMenus();
    // The strict recalculation stays hidden until the sources report it through
    // OnRecalculateVisible.
    ActCalculateCommonRootStrict->setVisible(false);

    Row = Ostrin::SelectApplicationKind(m_programPath, m_hostTag);
    Presentation = Ostrin::KindPresentation(Row.KindNumber);
    buildCore();
    // All four pages are hidden; FormShow shows only the kind's page.
    for (QWidget *page : {TabSheetLanguage, TabSheetTestSpec, TabSheetTestDoc, TabSheetDocTypes})
        setPageVisible(page, false);
    // The version group stands to the right of the kind's language groups.
    if (QWidget *page = languagePage(); page != TabSheetLanguage) {
        RadioGroupLanguageVersion->setParent(page);
        RadioGroupLanguageVersion->hide();
    }
    // Inserted before the page row's last item, which is the stretch buildLanguagePages adds, so
    // the version group sits right after the language groups. The cast relies on that row being
    // the QHBoxLayout buildLanguagePages creates.
    qobject_cast<QHBoxLayout *>(languagePage()->layout())->insertWidget(languagePage()->layout()->count() - 1,
                                                                        RadioGroupLanguageVersion);
    // Null when the definitions have no group of that name.
    if (GroupBoxTestCaseAnalysis)
        GroupBoxTestCaseAnalysis->setVisible(!Presentation.TestCaseGroupHidden);
    // The kind's icon: audit, re-documentation, test design, test documentation, document scanning.
    static const QStyle::StandardPixmap icons[] = {QStyle::SP_FileDialogContentsView, QStyle::SP_FileDialogDetailedView,
                                                   QStyle::SP_DialogApplyButton, QStyle::SP_DialogHelpButton,
                                                   QStyle::SP_FileDialogInfoView};
    // The icon index is clamped to 0..4, so an index out of range takes the first or fifth icon: 7
    // gives the fifth.
    setWindowIcon(style()->standardIcon(icons[std::clamp(Row.IconIndex, 0, 4)]));
    const QString programFolder = QFileInfo(m_programPath).absolutePath();
    // The help file is looked for next to the program.
    HelpFile = programFolder + QLatin1Char('/') + Presentation.HelpFile;
    // Parsed after buildCore, so the command below and FormShow read the parsed line.
    CommandLine = Ostrin::TShellCommandLine::Parse(m_args);

    RunCommand(MyStB, [this, &programFolder] {
        // The relay must be known before the settings decide on console capture.
        const bool relay = QFileInfo(programFolder + QStringLiteral("/console_stub")).isFile()
                           || QFileInfo(programFolder + QStringLiteral("/console_stub.exe")).isFile();
        Settings->SetConsoleRelayAvailable(relay);
        Settings->LoadSettingsText();
        showSettingsText();
        // Loading applies the settings, and the modified flag is cleared afterwards so startup
        // does not leave the job marked changed.
        Settings->ApplySettings(false);
        Job->SetModifiedDirectly(false);
        // The tool root depends on the kind row, the program folder and the command line, and the
        // settings are told of it.
        ToolRootDir = Ostrin::ToolRoot(Row, programFolder, CommandLine);
        Settings->SetToolRoot(ToolRootDir);
        ProgramVersion = ProgramVersionString(QStringLiteral("FileVersion"));
        if (CommandLine.Register && !Ostrin::IsHostedKind(kind()))
            Ostrin::RegisterJobFileType(Row, m_programPath, ToolRootDir);   // failures are ignored
        // With console capture on, the console starts empty and shown.
        if (Settings->SystemCaptureConsole()) {
            MemoConsole->clear();
            showConsole(true);
        }
    });
    // Runs after the settings load and after Presentation is known, since it reads
    // Presentation.ExtraButtons.
    addExtraButtons();
    // AutoRun is a working copy that FormShow and endAutoRun clear; CommandLine keeps the
    // requested value, which the destructor checks.
    AutoRun = CommandLine.AutoRun;
    if (AutoRun != Ostrin::TAutoRun::None) {
        // Nobody watches: every question takes the answer that lets the run go on, every report goes to stderr.
        m_autoRunBefore = Dialogs::autoRun();
        Dialogs::setAutoRun(true);
        MyStB->setEchoToStderr(true);
    }
    FitFormToWorkArea(this);
}

QWidget *TfrmOstrinMain::languagePage() const
{
    // The kind's presentation picks the page; any value not listed uses the programming-language
    // page.
    switch (Presentation.Page) {
    case Ostrin::TLanguagePage::TestSpecification: return TabSheetTestSpec;
    case Ostrin::TLanguagePage::TestDocumentation: return TabSheetTestDoc;
    case Ostrin::TLanguagePage::DocumentTypes: return TabSheetDocTypes;
    default: return TabSheetLanguage;
    }
}

// Gathers the radio buttons of all four pages that carry the page property; radio buttons without
// it are left out.
QList<QRadioButton *> TfrmOstrinMain::languageButtons() const
{
    QList<QRadioButton *> buttons;
    for (QWidget *page : {TabSheetLanguage, TabSheetTestSpec, TabSheetTestDoc, TabSheetDocTypes})
        for (QRadioButton *b : page->findChildren<QRadioButton *>())
            if (b->property(kLanguagePage).isValid())
                buttons << b;
    return buttons;
}

QRadioButton *TfrmOstrinMain::languageButton(const QString &name) const
{
    // The first button with exactly this object name; nullptr when none has it, which callers
    // check.
    for (QRadioButton *b : languageButtons())
        if (b->objectName() == name)
            return b;
    return nullptr;
}

QAction *TfrmOstrinMain::actionByCaption(const QString &captionOrName) const
{
    // The first action whose caption or object name equals the text exactly; captions are compared
    // with their '&' markers.
    for (QAction *a : Actions)
        if (a->text() == captionOrName || a->objectName() == captionOrName)
            return a;
    return nullptr;
}

// ---- Show ---------------------------------------------------------------------------------

void TfrmOstrinMain::FormShow()
{
    // When postFatalStartOnErrors returns true, nothing else of the show runs.
    if (postFatalStartOnErrors())
        return;
    Job->SetModifiedDirectly(false);
    // Per-user settings are opened under the kind's application name and the program version read
    // in FormCreate.
    openPerUserSettings(Row.AppName, ProgramVersion);

    // Job files dropped on the names group, the language pages or the window.
    if (!Ostrin::IsHostedKind(kind()))
        for (QWidget *target : {static_cast<QWidget *>(GroupBoxNames), TabSheetLanguage, TabSheetTestSpec,
                                TabSheetTestDoc, static_cast<QWidget *>(this)})
            new TDropFilesHandler(target, [this](QObject *sender, const QStringList &files) { DropFiles(sender, files); });
    // Leaving the edit runs the job's own check: the language's folder, no
    // relative path, a missing folder offered for creation.
    FrameFindDirectoryOutputDir->OnBeforeCheck = [this](QObject *) { applyOutputDirectoryCheck(); };

    ViewerPages->ReadFontSettings();
    restoreWindowPlace();
    Job->SetCaption(Row.AppCaption + QStringLiteral(" - "));
    setWindowTitle(Job->Caption());
    setPageVisible(languagePage(), true);
    PageControlMain->setCurrentWidget(languagePage());

    // The host's data reaches the job before showJob draws it.
    Job->ApplyHost();
    showJob();
    // Each language button is passed with its page before ApplySettings(true), and
    // syncLanguageButtons then copies the settings' verdict back onto the buttons.
    QList<TLanguageButton> buttons;
    for (QRadioButton *b : languageButtons())
        buttons << TLanguageButton{b->objectName(), Ostrin::TLanguagePage(b->property(kLanguagePage).toInt()), true};
    Settings->SetLanguageButtons(buttons);
    const bool settingsOk = RunCommand(MyStB, [this] {
        Settings->ApplySettings(true);
        // For kind 2 the settings exclude entries through a callback that turns a button name into
        // its caption; an unknown name gives an empty caption.
        if (kind() == 2)
            Settings->ExcludeXmlOrSql([this](const QString &name) {
                QRadioButton *b = languageButton(name);
                return b ? b->text() : QString();
            });
    });
    syncLanguageButtons();
    bool openJob = true;
    const bool unattended = AutoRun != Ostrin::TAutoRun::None;
    // With settings failed in an unattended run, nothing can run: startFinished is still emitted
    // so listeners see the start end, then the shell closes with status 1.
    if (!settingsOk && unattended) {
        emit startFinished();
        endAutoRun(1);   // nothing can run: an unattended shell must not stay open
        return;
    }
    // Interactive start with failed settings: with no usable active button the window stays up and
    // nothing more happens. Otherwise auto-run is turned off, messages no longer use message
    // boxes, and no job is opened.
    if (!settingsOk) {
        if (Settings->ActiveButton().isEmpty() || !Settings->ButtonEnabled(Settings->ActiveButton())) {
            emit startFinished();
            return;
        }
        AutoRun = Ostrin::TAutoRun::None;
        MyStB->setUseMessageBox(false);
        openJob = false;
    }

    Job->SetModifiedDirectly(false);
    ActShowAdvanced->setVisible(CommandLine.ShowAdvanced);
    // Extended options start on only when the command line shows the action and the settings are
    // in debug mode.
    ActShowAdvanced->setChecked(ActShowAdvanced->isVisible() && Settings->DebugMode());
    ApplyShowAdvanced();
    const int k = kind();
    // Kinds 0, 3, 5, 6, 7 and 8 open on the language page when its tab is visible; all others open
    // on the names page.
    const bool languageFirst = PageControlMain->isTabVisible(PageControlMain->indexOf(languagePage()))
                               && (k == 0 || k == 3 || k == 5 || k == 6 || k == 7 || k == 8);
    PageControlMain->setCurrentWidget(languageFirst ? languagePage() : TabSheetNames);
    showConsole(true);

    bool jobOpened = true;
    if (openJob)
        jobOpened = runCommand([this] {
            const QString initial = Ostrin::InitialJobPath(kind(), Row.JobExtension,
                                                           m_host ? *m_host : Ostrin::TShellHost(), CommandLine);
            if (!initial.isEmpty()) {
                Job->LoadJob(initial);
                Job->SetNeverSaved(false);
                Job->CheckBatchOnOpen();
            } else {
                Language->SelectLanguage(Settings->ActiveButton());
            }
        });
    PageControlHelper->setCurrentWidget(TabSheetComponents);

    // A hosted kind takes its names and output folder from the host: the fields become read-only,
    // the browse button is hidden and the job file actions disappear.
    if (Ostrin::IsHostedKind(kind())) {
        for (QLineEdit *e : {EditProductName, EditSystemName, EditSystemVersion, FrameFindDirectoryOutputDir->Edit})
            e->setReadOnly(true);
        FrameFindDirectoryOutputDir->SpeedButton->hide();
        for (QAction *a : {ActOpenProject, ActNewProject, ActSaveProject, ActSaveProjectAs})
            a->setVisible(false);
    }
    // The host's sources may have changed since its job was saved: their structure is derived again.
    if (k == 1 || k == 2 || k == 4)
        runCommand([this] { Analysis->Sources.AnalyseStructure(false); });
    // Cleared again so the opening steps above leave the job unmodified.
    Job->SetModifiedDirectly(false);
    // Buttons are arranged only now, when their panels are visible.
    arrangeButtons();
    showJob();
    emit startFinished();
    // An unattended start whose job could not be read ends with status 1, after startFinished.
    if (unattended && !jobOpened) {
        endAutoRun(1);   // a job that cannot be read has nothing to run
        return;
    }
    // Triggering goes through makeAction, so the run passes the job's gate like a user's click.
    if (AutoRun == Ostrin::TAutoRun::Analysis)
        ActRunAnal->trigger();
    else if (AutoRun == Ostrin::TAutoRun::PreScanner)
        ActRunPreScanner->trigger();
    // A run that did not start has no end to close the shell at.
    if (unattended && !Analysis->Runner.Watching())
        endAutoRun(1);
}

// AutoRun is cleared so OnRunEnded does not save and end a second time, and m_closing makes
// closeEvent skip the close request.
void TfrmOstrinMain::endAutoRun(int status)
{
    AutoRun = Ostrin::TAutoRun::None;
    m_closing = true;
    // The status goes first: the last window's close would end the program with 0.
    emit autoRunFinished(status);
    // The close is queued, so the code that called endAutoRun returns before the window closes.
    QTimer::singleShot(0, this, [this] { close(); });
}

void TfrmOstrinMain::WMFatalStart()
{
    m_fatalStart = true;
    // The modified flag is cleared before the message and the close.
    Job->SetModifiedDirectly(false);
    Dialogs::message(TMsgDlgType::Error, QStringLiteral("Fatal errors during start, application will be stopped"), mbOK,
                     0, this);
    closeAfterFatalStart();
}

void TfrmOstrinMain::ApplyShowAdvanced()
{
    // Everything here follows the action's checked state: the technical page, the ExtraActions
    // category (visibility only), the compact source columns and the helper tabs.
    const bool on = ActShowAdvanced->isChecked();
    PageControlMain->setCurrentWidget(TabSheetNames);
    setPageVisible(TabSheetTech, on);
    SetCategoryVisible(QStringLiteral("ExtraActions"), false, on);
    NewFileNames->setVisible(on);
    // The model is null once the destructor has run or before buildSourceHooks.
    if (m_sourceColumns)
        m_sourceColumns->SetCompactedShown(on);
    Longextensions->setVisible(on);
    PageControlHelper->setTabVisible(PageControlHelper->indexOf(NewFileNames), on);
    PageControlHelper->setTabVisible(PageControlHelper->indexOf(Longextensions), on);
    PageControlHelper->setVisible(on);
}

// ---- Core to window -------------------------------------------------------------------------

bool TfrmOstrinMain::runCommand(const std::function<void()> &command)
{
    // showJob runs whether or not the command succeeded, so the window shows whatever the job
    // holds after a partial change.
    const bool done = RunCommand(MyStB, command);
    showJob();
    return done;
}

void TfrmOstrinMain::showJob()
{
    // The job does not exist until buildCore, and callbacks can reach this earlier.
    if (!Job)
        return;
    // Raised for the whole redraw, so the change signals of the edits, lists, grid and version
    // group do not write back into the job.
    const QScopedValueRollback guard(m_showing, true);
    // Writes only a changed text, so an edit already showing the value keeps its cursor and
    // selection; the modified mark is cleared after the write.
    const auto show = [](QLineEdit *e, const QString &text) {
        if (e->text() != text) {
            e->setText(text);
            e->setModified(false);
        }
    };
    show(EditProductName, Job->ProductName());
    show(EditSystemName, Job->SystemName());
    show(EditSystemVersion, Job->Version());
    show(FrameFindDirectoryOutputDir->Edit, Job->OutputDirectory());
    show(EditCommonRoot, Job->CommonRoot());
    ActNameByDirectory->setChecked(Job->NameByDirectory());
    ActPreviewBeforePrinting->setChecked(Job->PreviewBeforePrinting());
    applyPreviewSwitch();
    // An empty job caption leaves the window title as it is.
    if (!Job->Caption().isEmpty() && windowTitle() != Job->Caption())
        setWindowTitle(Job->Caption());
    ActSaveProject->setEnabled(Job->Modified());
    // indexOf gives -1 when the job's version is not among the language's versions, and then the
    // group is left alone.
    const int version = Language->Versions().indexOf(Job->LanguageVersion());
    if (version >= 0 && RadioGroupLanguageVersion->ItemIndex() != version)
        RadioGroupLanguageVersion->SetItemIndex(version);
    // A disabled button is never shown checked, even when it is the job's active button.
    for (QRadioButton *b : languageButtons())
        b->setChecked(b->objectName() == Job->ActiveButton() && b->isEnabled());
    showDefinitions();
    // Analysis does not exist yet while buildCore is running.
    if (Analysis)
        showToggleCaptions();
}

// Copies the job's definition lists and limits into the four check lists and the limits grid
// without touching the job.
void TfrmOstrinMain::showDefinitions()
{
    const TDefinitionLists &d = Job->Definitions();
    // Items are rebuilt only when the sequence of bare texts differs; otherwise flags, tick and
    // text are updated in place, which keeps selection and scroll position. A disabled definition
    // stays checkable and selectable but loses ItemIsEnabled.
    const auto fill = [](QListWidget *list, const QList<TCheckListItem> &items, const QStringList *weights) {
        QStringList texts;
        for (const TCheckListItem &i : items)
            texts << i.text;
        if (itemTexts(list) != texts) {
            list->clear();
            for (const TCheckListItem &i : items) {
                auto *item = new QListWidgetItem(list);
                item->setData(Qt::UserRole, i.text);
            }
        }
        for (int r = 0; r < items.size(); ++r) {
            QListWidgetItem *item = list->item(r);
            item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsSelectable
                           | (items[r].enabled ? Qt::ItemIsEnabled : Qt::NoItemFlags));
            item->setCheckState(items[r].checked ? Qt::Checked : Qt::Unchecked);
            // The metrics show their weight before the text.
            const QString text = weights && r < weights->size()
                                     ? QStringLiteral("%1 %2").arg(WeightName(weights->at(r).toInt()), -7).arg(items[r].text)
                                     : items[r].text;
            if (item->text() != text)
                item->setText(text);
        }
    };
    fill(CheckListBoxRules, d.Rules, nullptr);
    fill(CheckListBoxMetrics, d.Metrics, &d.Weights);
    fill(CheckListBoxSpecs, d.Specs, nullptr);
    fill(CheckListBoxFunctab, d.Functab, nullptr);

    QTableWidget *grid = StringGridNumParams;
    // The row count is changed only when it differs, so unchanged rows keep their items.
    if (grid->rowCount() != d.Limits.size())
        grid->setRowCount(int(d.Limits.size()));
    int widest = 0;
    for (int r = 0; r < d.Limits.size(); ++r) {
        const TLimitRow &row = d.Limits[r];
        const QStringList cells{row.Description, row.Number, row.Key};
        for (int c = 0; c < 3; ++c) {
            QTableWidgetItem *item = grid->item(r, c);
            // Cells are created once; only the number column is editable and right-aligned.
            if (!item) {
                item = new QTableWidgetItem;
                // Only the number is edited.
                item->setFlags(c == 1 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable : Qt::ItemIsEnabled);
                if (c == 1)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                grid->setItem(r, c, item);
            }
            // A number typed wrong stays in its cell until it is corrected.
            if (item->text() != cells[c] && !(c == 1 && m_invalidLimits.contains(r)))
                item->setText(cells[c]);
        }
        // Column 0 is as wide as the widest description plus 2 pixels; column 1 fits six digits.
        widest = std::max(widest, TextPixelWidth(row.Description, grid->font()));
    }
    grid->setColumnWidth(0, widest + 2);
    grid->setColumnWidth(1, TextPixelWidth(QStringLiteral("000000"), grid->font()));
}

void TfrmOstrinMain::showSettingsText()
{
    // Keeps the settings memo's textChanged from marking the job modified while the settings text
    // is written.
    const QScopedValueRollback guard(m_showing, true);
    TMainWindowBase::showSettingsText(*Settings);
}

void TfrmOstrinMain::syncLanguageButtons()
{
    // A button is enabled only when the settings enable it and hold a non-empty value under its
    // name.
    for (QRadioButton *b : languageButtons())
        b->setEnabled(Settings->ButtonEnabled(b->objectName()) && !Settings->ValueOf(b->objectName()).isEmpty());
}

void TfrmOstrinMain::applyConfiguration(const TLanguageConfiguration &c)
{
    // The wrapper is recreated on each call and gives the override list access to this window's
    // actions.
    TActionCaptions captions(this);
    // The previous language's overrides go first, so this one starts from the window's own state.
    m_captions.Undo(captions);

    // Each configuration flag shows or hides its page, list, picker and action together, so the
    // parts of one feature stay consistent.
    setPageVisible(TabSheetAnalPar, c.AnalysisParametersPage);
    const auto tab = [this](QWidget *page, bool visible) {
        PageControlAnalPar->setTabVisible(PageControlAnalPar->indexOf(page), visible);
    };
    tab(TabSheetRules, c.RulesPage);
    tab(TabSheetMaxValues, c.MaxValuesPage);
    tab(TabSheetMetrics, c.MetricsPage);
    tab(TabSheetSpecs, c.SpecsPage);
    tab(TabSheetFunctab, c.FunctabPage);
    CheckListBoxRules->setVisible(c.RulesPage);
    CheckListBoxMetrics->setVisible(c.MetricsPage);
    CheckListBoxSpecs->setVisible(c.SpecsPage);
    CheckListBoxFunctab->setVisible(c.FunctabPage);
    FrameFindexecRules->setVisible(c.RulesPage);
    FrameFindexecLimits->setVisible(c.MaxValuesPage);
    FrameFindexecMetrics->setVisible(c.MetricsPage);
    FrameFindexecSpecs->setVisible(c.SpecsPage);
    FrameFindexecFunctab->setVisible(c.FunctabPage);
    FrameFindexecTransf->setVisible(c.ConvertExportFiles);
    ActRunTransform->setVisible(c.ConvertExportFiles);
    FrameFindexecScanner->setVisible(c.PreScanner);
    ActRunPreScanner->setVisible(c.PreScanner);
    FrameFindexecTstDesign->setVisible(c.TestDesign);
    ActTestDesign->setVisible(c.TestDesign);
    FrameFindexecTstSpecTemplate->setVisible(c.TestSpecification);
    ActTestSpec->setVisible(c.TestSpecification);
    FrameFindexecSearch->setVisible(c.Search);
    ActSearch->setVisible(c.Search);
    GroupBoxSearch->setVisible(c.Search);
    // A QTabWidget holds its pages in an inner stacked widget, so two parent steps lead from the
    // nouns page to the word-list tab widget.
    qobject_cast<QTabWidget *>(TabSheetNouns->parentWidget()->parentWidget())
        ->setTabVisible(qobject_cast<QTabWidget *>(TabSheetNouns->parentWidget()->parentWidget())->indexOf(TabSheetNouns),
                        c.NounsPage);

    GroupBoxExtras->setVisible(c.ExtrasGroup);
    CheckBoxComments->setVisible(c.CommentsOn);
    CheckBoxAudit->setVisible(c.AuditOn);
    CheckBoxCalc->setVisible(c.Calc);
    CheckBoxExports->setVisible(c.Exports);
    for (QCheckBox *box : {CheckBoxLabels, CheckBoxBranches, CheckBoxCalls, CheckBoxMacros, CheckBoxIOs})
        box->setVisible(c.InstruPar);
    for (QAction *a : {ActSelectMethodFile, ActSelectTestCaseFile, ActSelectTestLog, ActSelectTraceFiles, ActViewMethodList})
        a->setVisible(c.CavothPost);
    PanelCommonRoot->setVisible(c.CommonRootRow);
    GroupBoxSelectedFiles->setAcceptDrops(c.FileListAcceptsDrops);
    for (QAction *a : {ActToggleComponent, ActToggleModule, ActToggleSelect, ActSelectAll, ActUnselectAll})
        a->setVisible(c.SelectionToggles);
    ActProduceTestProfile->setVisible(c.ProduceTestProfile);
    ActProduceTestTrace->setVisible(c.ProduceTestTrace);
    ActProduceTestCoverage->setVisible(c.ProduceTestCoverage);
    ActProduceTestMetric->setVisible(c.ProduceTestMetric);
    ActProduceTestCaseRelations->setVisible(c.ProduceTestCaseRelations);
    // The source list is enabled by every configuration.
    CheckListBoxSelectedFiles->setEnabled(true);

    ActViewDefis->setVisible(c.OpenDeficiencyReports);
    for (QAction *a : {ActSortBySource, ActSortByLevel, ActSortByRuleName})
        a->setVisible(c.OpenDeficiencyReports);
    ActViewSpecs->setVisible(c.OpenSpecificationListings);
    ActViewTestCases->setVisible(c.ViewEditTestCases);
    ActViewMetrics->setVisible(c.ShowMetrics);
    ActXMLEditor->setVisible(c.XmlEditor);
    ActCompoundMetrics->setVisible(c.CompoundMetrics);
    ActModuleRanking->setVisible(c.RankModules);
    ActDeficiencyRanking->setVisible(c.RankDeficiencies);
    ActNameByDirectory->setVisible(c.NameByDirectoryAction);
    ActRunAnal->setVisible(true);
    // With alsoEnable the Pelmar actions are enabled and disabled along with their visibility; the
    // two actions below are then set individually.
    SetCategoryVisible(QStringLiteral("Pelmar"), true, c.PelmarCategory);
    if (c.PelmarCategory) {
        ActDefectStatistic->setVisible(c.DefectStatisticReport);
        ActSpecRanking->setVisible(c.SpecRanking);
    } else {
        // The audit kinds rank by document too.
        ActSpecRanking->setVisible(Ostrin::IsAuditKind(kind()));
        ActSpecRanking->setEnabled(Ostrin::IsAuditKind(kind()));
    }
    // The word list category changes visibility only, and its page follows the same flag.
    SetCategoryVisible(QStringLiteral("WordList"), false, c.WordListCategory);
    setPageVisible(TabSheetWordList, c.WordListCategory);

    {
        // The combos are refilled with m_showing raised; an empty type list leaves them with no
        // current item (index -1).
        const QScopedValueRollback guard(m_showing, true);
        ComboBoxSearchType->clear();
        if (c.Search) {
            ComboBoxSearchType->addItems(c.SearchTypes);
            ComboBoxSearchType->setCurrentIndex(c.SearchTypes.isEmpty() ? -1 : 0);
        }
        for (QComboBox *box : {ComboBoxControlWordType, ComboBoxControlWordType2}) {
            box->clear();
            box->addItems(c.ControlWordTypes);
            box->setCurrentIndex(c.ControlWordTypes.isEmpty() ? -1 : 0);
        }
    }
    // Overrides come last, so they act on the state set above, and m_captions can undo them at the
    // next configuration.
    m_captions.Apply(c.CaptionOverrides, captions);
    // Visibility of buttons may have changed, so the panels are laid out again.
    arrangeButtons();
}

void TfrmOstrinMain::applyPickerDefaults(const TPickers &p)
{
    // Pairs each picker frame with its state. validatePickers lists the same twelve pairs, and the
    // two lists must stay in step.
    const QList<std::pair<TFrameFindexec *, const TPickerState *>> pickers{
        {FrameFindexecLimits, &p.Limits},       {FrameFindexecRules, &p.Rules},
        {FrameFindexecMetrics, &p.Metrics},     {FrameFindexecFunctab, &p.Functab},
        {FrameFindexecSpecs, &p.Specs},         {FrameFindexecAnal, &p.Analyser},
        {FrameFindexecTransf, &p.Converter},    {FrameFindexecEditor, &p.Editor},
        {FrameFindexecScanner, &p.WordScanner}, {FrameFindexecTstDesign, &p.TestDesigner},
        {FrameFindexecSearch, &p.SearchProgram}, {FrameFindexecTstSpecTemplate, &p.TestSpecTemplate}};
    for (const auto &[frame, state] : pickers) {
        // The frame gets the default file name and an empty edit, so a job's own path replaces it
        // only when loaded.
        frame->DefaultName = state->Path;
        frame->Edit->clear();
        frame->setVisible(state->Visible);
    }
}

TPickers TfrmOstrinMain::validatePickers()
{
    // Starts from the language's picker states and overwrites path, visibility and validity from
    // the frames.
    TPickers p = Language->Pickers();
    const QList<std::pair<TFrameFindexec *, TPickerState *>> pickers{
        {FrameFindexecLimits, &p.Limits},       {FrameFindexecRules, &p.Rules},
        {FrameFindexecMetrics, &p.Metrics},     {FrameFindexecFunctab, &p.Functab},
        {FrameFindexecSpecs, &p.Specs},         {FrameFindexecAnal, &p.Analyser},
        {FrameFindexecTransf, &p.Converter},    {FrameFindexecEditor, &p.Editor},
        {FrameFindexecScanner, &p.WordScanner}, {FrameFindexecTstDesign, &p.TestDesigner},
        {FrameFindexecSearch, &p.SearchProgram}, {FrameFindexecTstSpecTemplate, &p.TestSpecTemplate}};
    for (const auto &[frame, state] : pickers) {
        // Checked without the user asking: a missing file is named on the
        // status bar after the selection instead of greeting them with a file dialog.
        const TScopeGuard ask([frame = frame, previous = frame->OnFind] { frame->OnFind = previous; });
        // A no-op finder, so Validate cannot open a file dialog.
        frame->OnFind = [](QString &, const QString &) {};
        const bool ok = frame->Validate();
        state->Path = frame->Edit->text();
        // isHidden tests the frame's own flag, so a frame on a hidden page still counts as
        // visible.
        state->Visible = !frame->isHidden();
        // A missing optional program is shown, but does not count as invalid.
        state->Valid = ok && (frame->editState() == TFrameFindexec::TEditState::Normal || frame->isOptional());
    }
    return p;
}

void TfrmOstrinMain::checkOutputDirectory()
{
    // The edit's exit check; a folder still missing is offered for browsing.
    FrameFindDirectoryOutputDir->Edit->setModified(true);
    // Runs the frame's exit check as if the user had left the edit.
    FrameFindDirectoryOutputDir->EditExit();
    // A folder browsed to after a refused creation has not been checked yet.
    if (std::exchange(m_outputUnchecked, false))
        applyOutputDirectoryCheck();
}

void TfrmOstrinMain::applyOutputDirectoryCheck()
{
    // A nested call records the skipped check instead of running it; checkOutputDirectory runs it
    // afterwards.
    if (m_checkingOutput) {
        m_outputUnchecked = true;   // the browse after a refused creation comes back here
        return;
    }
    const QScopedValueRollback guard(m_checkingOutput, true);
    QLineEdit *edit = FrameFindDirectoryOutputDir->Edit;
    Job->SetOutputDirectory(FrameFindDirectoryOutputDir->DirectoryWithoutDelimiter());
    const QString before = Job->OutputDirectory();
    // The drag's pending mark is taken and cleared, so the proposal from one drop is passed to the
    // check once.
    const bool dropped = std::exchange(NamesDrag->Pending, false);
    try {
        const QString checked = Analysis->Staging.CheckOutputDirectory(dropped);
        edit->setText(checked);
        // The names page comes up when the check moved the folder into the language-code folder:
        // with code "cbl", "/out" becoming "/out/cbl" switches pages, while "/out/cbl" staying so
        // does not.
        if (QFileInfo(checked).fileName() == Job->LanguageCode() && QFileInfo(before).fileName() != Job->LanguageCode())
            PageControlMain->setCurrentWidget(TabSheetNames);
    } catch (const EAbort &) {
        // On abort the edit's text is selected for correction and the abort goes on to the
        // caller's handler.
        edit->selectAll();
        throw;
    }
}

void TfrmOstrinMain::newJobReset()
{
    // Clears the window's own parts of a job, with m_showing raised so the resets do not mark the
    // new job modified.
    const QScopedValueRollback guard(m_showing, true);
    EditCommonRoot->clear();
    LabelDepth->setText(QStringLiteral("0"));
    Analysis->Reset();
    StringGridNumParams->setRowCount(0);
    m_invalidLimits.clear();
    ViewerPages->CloseAll();
    setPageVisible(TabSheetViewer, false);
    for (QCheckBox *box : {CheckBoxAudit, CheckBoxComments, CheckBoxExports})
        box->setChecked(true);
    // The title's count is recomputed from the reset source list.
    GroupBoxSelectedFiles->setTitle(TShellSourceList::CountCaption(GroupBoxSelectedFiles->title(), Analysis->Sources.Count()));
    MemoConsole->clear();
}

// These widgets are left out of the window state because the job writes their values itself.
QList<const QObject *> TfrmOstrinMain::jobOwnedComponents() const
{
    // The job writes these itself; the settings text is the settings file's.
    return {EditProductName,     EditSystemName,          EditSystemVersion,         FrameFindDirectoryOutputDir,
            CheckListBoxRules,   CheckListBoxMetrics,     CheckListBoxSpecs,         CheckListBoxFunctab,
            StringGridNumParams, MemoToolNameDefault,     RadioGroupLanguageVersion, ComboBoxMetricWeight,
            ComboBoxSearchType,  ComboBoxControlWordType, ComboBoxControlWordType2,  CheckListBoxSelectedFiles,
            ListBoxComponents,   ListBoxModules,          NewFileNames,              Longextensions};
}

void TfrmOstrinMain::writeWindowState(TStreamToIniCore &ini)
{
    TStreamToIni pass;
    // Invisible widgets and all picker frames are skipped, by their class name, when the window
    // state is saved.
    pass.SkipInvisible = true;
    pass.SkipComponents(jobOwnedComponents());
    pass.SkipFrames({QStringLiteral("TFrameFindexec")});
    pass.SaveFormState(this);
    ini.addLines(pass.lines());
}

void TfrmOstrinMain::restoreWindowState(const TStreamToIniCore &ini)
{
    // Restored values must not mark the job modified, so m_showing stays raised during the
    // restore.
    const QScopedValueRollback guard(m_showing, true);
    TStreamToIni pass;
    pass.setLines(ini.lines());
    pass.SkipComponents(jobOwnedComponents());
    pass.SkipFrames({QStringLiteral("TFrameFindexec")});
    pass.RestoreFormState(this);
}

// ---- Window to core ----------------------------------------------------------------------------

void TfrmOstrinMain::SelectLanguage(const QString &buttonName)
{
    // The language is selected inside runCommand, so showJob redraws the buttons afterwards.
    runCommand([this, &buttonName] { Language->SelectLanguage(buttonName); });
}

void TfrmOstrinMain::ApplyChanges()
{
    runCommand([this] {
        Settings->setText(MemoToolNameDefault->toPlainText());
        // The guard re-syncs the language buttons even when applying the settings throws.
        const TScopeGuard buttons([this] { syncLanguageButtons(); });
        Language->ApplySettingsChanges();
    });
}

void TfrmOstrinMain::SaveSettings()
{
    // Not wrapped in runCommand: ActWriteINIFile runs it from makeAction, which already does that.
    Settings->setText(MemoToolNameDefault->toPlainText());
    const TScopeGuard buttons([this] { syncLanguageButtons(); });
    Language->SaveSettingsChanges();
}

void TfrmOstrinMain::DropFiles(QObject *, const QStringList &files)
{
    runCommand([this, &files] {
        // The batch check runs only when the job accepted the dropped files.
        if (!Job->DropJobFiles(files))
            return;
        Job->CheckBatchOnOpen();
    });
}

void TfrmOstrinMain::definitionItemChanged(QListWidget *list, int row)
{
    QListWidgetItem *item = list->item(row);
    if (!item)
        return;
    // The tick is read before the command runs, while the item is sure to exist.
    const bool checked = item->checkState() == Qt::Checked;
    runCommand([this, list, row, checked] {
        TDefinitionLists &d = Job->Definitions();
        // Metrics go through the job, which also handles their weights; the other lists change the
        // tick and mark the job modified only when it really changed, and a row past the end is
        // ignored.
        if (list == CheckListBoxMetrics) {
            Job->MetricTicked(row, checked);
            return;
        }
        QList<TCheckListItem> &items = list == CheckListBoxRules ? d.Rules : list == CheckListBoxSpecs ? d.Specs : d.Functab;
        if (row < items.size() && items[row].checked != checked) {
            items[row].checked = checked;
            Job->SetModified(true);
        }
    });
}

void TfrmOstrinMain::limitChanged(int row, int column)
{
    // Only the number column can be edited, so other columns are ignored.
    if (column != 1)
        return;
    TDefinitionLists &d = Job->Definitions();
    QTableWidgetItem *item = StringGridNumParams->item(row, column);
    if (!item || row >= d.Limits.size())
        return;
    const QString typed = item->text();
    // A value equal to the stored number, such as one just written back, does not start a command.
    if (typed == d.Limits[row].Number)
        return;
    runCommand([this, row, typed] {
        Job->SetModified(true);
        QString formatted, error;
        // On a formatting failure the row goes into m_invalidLimits, which makes showDefinitions
        // leave that cell's text alone, and the error goes to the status bar.
        if (!TShellLanguage::FormatLimitNumber(typed, formatted, error)) {
            m_invalidLimits.insert(row);
            MyStB->ShowError(error, false);
        }
        m_invalidLimits.remove(row);
        Job->Definitions().Limits[row].Number = formatted;
    });
}

void TfrmOstrinMain::sharedChange()
{
    // Ignores changes made while showing the job or before the job exists.
    if (m_showing || !Job)
        return;
    Job->SetModified(true);
}

void TfrmOstrinMain::openWeightChooser()
{
    // Nothing opens without a current row that has a weight.
    const int row = CheckListBoxMetrics->currentRow();
    if (row < 0 || row >= Job->Definitions().Weights.size())
        return;
    const QRect r = CheckListBoxMetrics->visualItemRect(CheckListBoxMetrics->item(row));
    // The chooser covers the item's left part: at least 90 pixels wide or a third of the item, so
    // a 400-pixel item gives 133; it is 4 pixels taller than the item.
    ComboBoxMetricWeight->setGeometry(r.left(), r.top(), std::max(90, r.width() / 3), r.height() + 4);
    // Starts on the stored weight, which is held as text and read as an index.
    ComboBoxMetricWeight->setCurrentIndex(Job->Definitions().Weights[row].toInt());
    ComboBoxMetricWeight->show();
    ComboBoxMetricWeight->setFocus();
}

void TfrmOstrinMain::storeWeightChoice()
{
    // The hidden test makes this run once: hiding the chooser moves focus away, and the focus-out
    // that follows finds it hidden.
    if (ComboBoxMetricWeight->isHidden())
        return;
    const int row = CheckListBoxMetrics->currentRow();
    const int weight = ComboBoxMetricWeight->currentIndex();
    // Hidden before the command, so the focus-out caused by the hide does not store a second time.
    ComboBoxMetricWeight->hide();
    runCommand([this, row, weight] { Job->SetMetricWeight(row, weight); });
    CheckListBoxMetrics->setFocus();
}

// Handles panel layout, the metrics weight chooser and its keys; every event still goes on to the
// base filter unless a key is consumed.
bool TfrmOstrinMain::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == PanelCommands || watched == BitBtnAddFiles->parentWidget())
        && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
        // The arrange is queued, so the panel's new size is settled when it runs.
        QTimer::singleShot(0, this, [this] { arrangeButtons(); });
    } else if (watched == CheckListBoxMetrics->viewport() && event->type() == QEvent::MouseButtonRelease) {
        // A click right of the tick box opens the weight chooser over the item.
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        QListWidgetItem *item = CheckListBoxMetrics->itemAt(pos);
        // The tick box is the style's indicator width plus 8 pixels; a release further right than
        // that opens the chooser, queued so the release finishes first.
        const int tickBox = CheckListBoxMetrics->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 8;
        if (item && pos.x() > CheckListBoxMetrics->visualItemRect(item).left() + tickBox) {
            CheckListBoxMetrics->setCurrentItem(item);
            QTimer::singleShot(0, this, [this] { openWeightChooser(); });
        }
    } else if (watched == CheckListBoxMetrics->viewport() && event->type() == QEvent::MouseMove
               && !ComboBoxMetricWeight->isHidden() && !ComboBoxMetricWeight->view()->isVisible()) {
        // Moving well away from the chooser takes its choice.
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Leaving the chooser's area widened by 8 pixels on each side stores the choice; moves
        // while its popup is open are ignored by the test above.
        if (!ComboBoxMetricWeight->geometry().adjusted(-8, -8, 8, 8).contains(pos))
            storeWeightChoice();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Enter on the list opens the chooser and on the chooser stores the choice; both are
        // consumed so the list does not also act on them.
        if (watched == CheckListBoxMetrics && enter) {
            openWeightChooser();
            return true;
        }
        if (watched == ComboBoxMetricWeight && enter) {
            storeWeightChoice();
            return true;
        }
        if (watched == ComboBoxMetricWeight && key == Qt::Key_Escape) {
            // Escape hides without storing; the focus-out that follows finds the chooser hidden.
            ComboBoxMetricWeight->hide();
            CheckListBoxMetrics->setFocus();
            return true;
        }
    } else if (watched == ComboBoxMetricWeight && event->type() == QEvent::FocusOut
               && !ComboBoxMetricWeight->view()->isVisible()) {
        // A focus-out while the popup is open is ignored, since the popup itself takes the focus.
        storeWeightChoice();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmOstrinMain::showHelp(int context)
{
    // No help viewer takes contexts here: the file itself is opened.
    Q_UNUSED(context);
    const QFileInfo help(HelpFile);
    // Opens the help file from its folder.
    ShowHelpGuide(MyStB, help.absolutePath(), help.fileName());
}

// ---- Sources and runs ------------------------------------------------------------------------

void TfrmOstrinMain::buildSourceHooks()
{
    // Binds the source models, progress reporting, stop requests and the analysis callbacks to the
    // window.
    TShellSourceList &sources = Analysis->Sources;
    // The column model reads the source list directly and is a child of the window.
    m_sourceColumns = new TSourceColumns(sources, this);
    CheckListBoxSelectedFiles->setModel(m_sourceColumns);
    CheckListBoxSelectedFiles->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ListBoxComponents->setModel(&sources.ComponentNames());
    ListBoxModules->setModel(&sources.ModuleNames());
    const auto busy = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    // One progress reporter serves the source list, output reset and rankings, all on the modules
    // bar.
    m_panelProgress = std::make_unique<TPanelProgress>(PanelProgress, LabelProgress, ProgressBarModules);
    sources.SetProgress(m_panelProgress.get());
    sources.ShowBusy = busy;
    // Long list commands and the staging can be stopped by the close request.
    Job->StoppableOperationRunning = [this] {
        return (m_panelProgress->Active() || m_staging) && !Analysis->Runner.Watching();
    };
    // Both stop flags are set; whichever operation is running sees its own.
    Job->RequestStop = [this] {
        m_panelProgress->RequestStop();
        Analysis->Staging.RequestStop();
    };
    Analysis->Renaming.ShowBusy = busy;
    Analysis->Renaming.ImportStatistics = [this] {
        TStatisticsArchive(Language->Configuration().StatisticMode, ArchiveNamesOf(*Job), MyStB).Import();
    };
    sources.OnRecalculateVisible = [this](bool visible) { ActCalculateCommonRootStrict->setVisible(visible); };
    sources.OnCountChanged = [this](int count) {
        GroupBoxSelectedFiles->setTitle(TShellSourceList::CountCaption(GroupBoxSelectedFiles->title(), count));
    };
    sources.OnStructureChanged = [this](const QString &, int) {
        m_sourceColumns->StructureChanged();
        showStructure();
    };
    // A tick of the files or of an irrelevant name changes the structure.
    for (TCheckListModel *model : {static_cast<TCheckListModel *>(&sources), &sources.ComponentNames(), &sources.ModuleNames()})
        connect(model, &TCheckListModel::CheckMarkClicked, this, [this] {
            runCommand([this] {
                Job->SetModified(true);
                Analysis->Sources.AnalyseStructure(false);
            });
        });
    // A double click reverses the ticks of that list. Reversing needs no
    // job names; only a running batch refuses it.
    QList<QAbstractItemView *> lists = otherCheckLists();
    lists << CheckListBoxSelectedFiles;
    for (QAbstractItemView *list : std::as_const(lists))
        connect(list, &QAbstractItemView::doubleClicked, this, [this, list] {
            runCommand([this, list] {
                // Gated with an empty category and the toggle caption; m_clickedList makes
                // commandTarget pick the double-clicked list.
                Job->ActionGate(QString(), ActToggleSelect->text());
                m_clickedList = list;
                listCommand(ActToggleSelect, 0);
            });
        });
    // The toggle captions follow the current file.
    connect(CheckListBoxSelectedFiles->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { showToggleCaptions(); });
    // Dropped folders and files join the sources.
    for (QWidget *target : {static_cast<QWidget *>(GroupBoxSelectedFiles), static_cast<QWidget *>(BitBtnAddFiles),
                            static_cast<QWidget *>(BitBtnAddDirectories)})
        new TDropFilesHandler(target, [this](QObject *, const QStringList &paths) {
            runCommand([this, &paths] { Analysis->Sources.DropPaths(paths); });
        });

    // 64-bit counts are clamped into the bar's int range; a negative value shows 0.
    const auto progress = [this](const QString &caption, qint64 position, qint64 maximum) {
        PanelProgress->show();
        LabelProgress->setText(caption);
        ProgressBarModules->setRange(0, int(std::clamp<qint64>(maximum, 0, INT_MAX)));
        ProgressBarModules->setValue(int(std::clamp<qint64>(position, 0, INT_MAX)));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    Analysis->Staging.OnProgress = progress;
    // m_staging feeds StoppableOperationRunning; at the end the panel is hidden unless a watched
    // run still uses it.
    Analysis->Staging.ShowBusy = [this, busy](bool on) {
        m_staging = on;
        busy(on);
        if (!on && !Analysis->Runner.Watching())
            PanelProgress->hide();
    };
    Analysis->Renaming.OnProgress = [progress](const QString &caption, int position, int maximum) {
        progress(caption, position, maximum);
    };
    // The run fills both bars; positions are clamped into their ranges, so 12 modules of 10 shows
    // 10.
    Analysis->OnProgress = [this](const TRunProgress &p) {
        PanelProgress->show();
        LabelProgress->setText(p.caption);
        ProgressBarModules->setRange(0, std::max(0, p.modulesMaximum));
        ProgressBarModules->setValue(std::clamp(p.modulesPosition, 0, std::max(0, p.modulesMaximum)));
        ProgressBarSources->setRange(0, std::max(0, p.sourcesMaximum));
        ProgressBarSources->setValue(std::clamp(p.sourcesPosition, 0, std::max(0, p.sourcesMaximum)));
        if (!p.applicationTitle.isEmpty())
            setWindowIconText(p.applicationTitle);
    };
    Analysis->OnHideProgress = [this] { PanelProgress->hide(); };
    Analysis->OnConsoleLine = [this](const QString &line) { MemoConsole->appendPlainText(line); };
    Analysis->OnCancelEnabled = [this](bool enabled) { ActCancelRun->setEnabled(enabled); };
    // Keeps the caption's text before " Last batch " and appends the new suffix.
    Analysis->OnBatchCaption = [this](const QString &suffix) {
        Job->SetCaption(TextBefore(Job->Caption(), QStringLiteral(" Last batch ")) + suffix);
    };
    Analysis->OnShowRunPages = [this] {
        PageControlMain->setCurrentWidget(TabSheetNames);
        MemoConsole->clear();
        showConsole(true);
    };
    Analysis->OnLogViewersEnabled = [this](bool enabled) {
        ActViewProductLog->setEnabled(enabled);
        ActViewConsoleLog->setEnabled(enabled);
    };
    Analysis->OnOpenLog = [this](const QString &path) { openLogFile(path); };
    Analysis->OnSourceLinesCounted = [this] {
        GroupBoxSelectedFiles->setTitle(Analysis->FileListCaption(GroupBoxSelectedFiles->title()));
    };
    // The analysis asks whether the console pane is shown.
    Analysis->ConsolePaneShown = [this] { return !MemoConsole->isHidden(); };
    Analysis->OnApplicationTitle = [this](const QString &title) { setWindowIconText(title); };
    Analysis->OnCheckOutputDirectory = [this] { checkOutputDirectory(); };
    // True when no button matches the job's active name, or the one that does is enabled.
    Analysis->OnLanguageInstalled = [this] {
        QRadioButton *b = languageButton(Job->ActiveButton());
        return !b || b->isEnabled();
    };
    Analysis->OnMapsChanged = [this] {
        // The maps are written with m_showing raised, so the window does not treat them as edits.
        const QScopedValueRollback guard(m_showing, true);
        NewFileNames->setPlainText(Analysis->Staging.NameMap().join(QLatin1Char('\n')));
        Longextensions->setPlainText(Analysis->Staging.ExtensionMap().join(QLatin1Char('\n')));
    };
    Analysis->OnRunEnded = [this](bool) {
        showJob();
        // An auto-run ends with the job saved and the shell closed; any error reported fails it.
        if (AutoRun != Ostrin::TAutoRun::None) {
            // The save runs under RunCommand, then the shell ends with 1 if the status bar counts
            // any reported error, otherwise 0.
            RunCommand(MyStB, [this] { Job->SaveJob(false); });
            endAutoRun(MyStB->ErrorsReported() > 0 ? 1 : 0);
        }
    };
}

void TfrmOstrinMain::showConsole(bool on)
{
    // Exactly one of the two console actions is visible and enabled, the one that changes the
    // current state.
    MemoConsole->setVisible(on);
    ActSwitchOnLog->setChecked(on);
    ActSwitchOnLog->setVisible(!on);
    ActSwitchOnLog->setEnabled(!on);
    ActSwitchOffLog->setVisible(on);
    ActSwitchOffLog->setEnabled(on);
}

void TfrmOstrinMain::openLogFile(const QString &path)
{
    ViewerCommands->OpenWhenExists(path);
}

bool TfrmOstrinMain::closeCurrentPage()
{
    // Closes only when the viewer page is the current main page; otherwise nothing closes and the
    // result is false.
    return PageControlMain->currentWidget() == TabSheetViewer && ViewerPages->CloseCurrent();
}

void TfrmOstrinMain::showToggleCaptions()
{
    // The captions follow the current file's tick.
    const int row = CheckListBoxSelectedFiles->currentIndex().row();
    ActToggleComponent->setText(Analysis->Sources.ToggleComponentCaption(row));
    ActToggleModule->setText(Analysis->Sources.ToggleModuleCaption(row));
}

void TfrmOstrinMain::showStructure()
{
    // The common root and depth are written with m_showing raised.
    const QScopedValueRollback guard(m_showing, true);
    EditCommonRoot->setText(Job->CommonRoot());
    LabelDepth->setText(QString::number(Analysis->Sources.Depth()));
}

TRunOptions TfrmOstrinMain::RunOptions()
{
    // Reads the run options from the widgets at call time.
    TRunOptions o;
    o.Audit = CheckBoxAudit->isChecked();
    o.Calc = CheckBoxCalc->isChecked();
    o.Comments = CheckBoxComments->isChecked();
    o.Exports = CheckBoxExports->isChecked();
    o.Labels = CheckBoxLabels->isChecked();
    o.Branches = CheckBoxBranches->isChecked();
    o.Calls = CheckBoxCalls->isChecked();
    o.Macros = CheckBoxMacros->isChecked();
    o.IOs = CheckBoxIOs->isChecked();
    o.WordListPage = PageControlMain->isTabVisible(PageControlMain->indexOf(TabSheetWordList));
    // An empty function table edit falls back to the picker's default name.
    o.FunctionTableFile = FrameFindexecFunctab->Edit->text().isEmpty() ? FrameFindexecFunctab->DefaultName
                                                                        : FrameFindexecFunctab->Edit->text();
    // The parameter file takes the chosen type's key and the name the user typed.
    const QStringList &keys = Language->Configuration().SearchKeys;
    const int type = ComboBoxSearchType->currentIndex();
    // A type index of -1 or past the key list gives an empty key.
    o.SearchKey = type >= 0 && type < keys.size() ? keys.at(type) : QString();
    o.SearchText = MemoSearchName->toPlainText();
    return o;
}

void TfrmOstrinMain::RunTool(TRunType type)
{
    // The tick is what the user sees, also when its toggle was refused during a run.
    Analysis->Runner.Prohibited = ActDontRun->isChecked();
    // The tool is picked by run type, with the analyser for any other type; an invalid or empty
    // path aborts with a message naming the path.
    const TPickers pickers = validatePickers();
    const TPickerState &tool = type == TRunType::ExportConversion ? pickers.Converter
                               : type == TRunType::Search         ? pickers.SearchProgram
                                                                  : pickers.Analyser;
    if (!tool.Valid || tool.Path.isEmpty())
        MyStB->ErrorAndAbort(QStringLiteral("The program %1 cannot be found, select it on the page \"Technical parameters\"")
                                 .arg(tool.Path));
    TRunOptions options = RunOptions();
    // The analyser's path travels in the options for every run type.
    options.AnalyserProgram = pickers.Analyser.Path;
    Analysis->StartRun(type, options, tool.Path);
}

QList<QAbstractItemView *> TfrmOstrinMain::otherCheckLists() const
{
    return {ListBoxComponents, ListBoxModules, CheckListBoxRules, CheckListBoxMetrics, CheckListBoxSpecs,
            CheckListBoxFunctab};
}

QAbstractItemView *TfrmOstrinMain::commandTarget(QAction *action)
{
    // The action is not used to choose the list.
    Q_UNUSED(action);
    QList<QAbstractItemView *> lists = otherCheckLists();
    lists << CheckListBoxSelectedFiles;
    // The order of choice is the double-clicked list, a focused list, then a list under the mouse.
    if (m_clickedList)
        return m_clickedList;
    for (QAbstractItemView *list : lists)
        if (list->hasFocus())
            return list;
    // The list's own context menu acts on that list.
    for (QAbstractItemView *list : lists)
        if (list->underMouse())
            return list;
    // A button of the list's panel has the focus: it is not the list.
    const QWidget *focused = QApplication::focusWidget();
    // A focused widget with a tag, such as a panel button, gets its own message.
    if (focused && WidgetTag(focused) != 0)
        MyStB->ErrorAndAbort(QStringLiteral("Click on a checklistbox first to use this function(Tag)!"));
    MyStB->ErrorAndAbort(QStringLiteral("Click on a checklistbox first to use this function!"));
    return nullptr;
}

void TfrmOstrinMain::listCommand(QAction *action, int command)
{
    QAbstractItemView *target = commandTarget(action);
    // Cleared after use, so a later menu command does not act on an old double-click.
    m_clickedList = nullptr;
    TShellSourceList &sources = Analysis->Sources;
    if (target == CheckListBoxSelectedFiles) {
        switch (command) {
        case 0: sources.ReverseSelection(); break;
        case 1: sources.SelectAll(); break;
        case 2: sources.UnselectAll(); break;
        case 3: sources.RemoveUnchecked(); break;
        default:
            TShellSourceList::RemoveDuplicates(sources);
            Job->SetModified(true);
            break;
        }
        return;
    }
    // Removal runs backwards so indexes stay valid. The structure is analysed again only after
    // tick changes (codes 0 to 2), not after removals.
    if (target == ListBoxComponents || target == ListBoxModules) {
        TCheckListModel &names = target == ListBoxComponents ? sources.ComponentNames() : sources.ModuleNames();
        switch (command) {
        case 0: names.ToggleAllChecked(); break;
        case 1: names.SetAllChecked(true); break;
        case 2: names.SetAllChecked(false); break;
        case 3:
            for (int i = names.Count() - 1; i >= 0; --i)
                if (!names.CheckedAt(i))
                    names.RemoveItem(i);
            break;
        default: TShellSourceList::RemoveDuplicates(names); break;
        }
        Job->SetModified(true);
        if (command < 3)
            sources.AnalyseStructure(false);
        return;
    }
    TDefinitionLists &d = Job->Definitions();
    QList<TCheckListItem> &items = target == CheckListBoxRules     ? d.Rules
                                   : target == CheckListBoxMetrics ? d.Metrics
                                   : target == CheckListBoxSpecs   ? d.Specs
                                                                   : d.Functab;
    const bool metrics = target == CheckListBoxMetrics;
    if (command == 4) {
        // Sorted, each text once; a metric keeps its weight.
        QList<std::pair<TCheckListItem, QString>> rows;
        for (qsizetype i = 0; i < items.size(); ++i)
            rows.append({items[i], metrics ? d.Weights.value(i) : QString()});
        // The sort is stable and unique keeps the first of each run, so of two rows with the same
        // text the one earlier in the list survives with its tick and weight.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto &a, const auto &b) {
                             // Equal letters of another case side by side, so that every repeat is found.
                             const int byText = CompareText(a.first.text, b.first.text);
                             return byText != 0 ? byText < 0 : a.first.text < b.first.text;
                         });
        rows.erase(std::unique(rows.begin(), rows.end(),
                               [](const auto &a, const auto &b) { return a.first.text == b.first.text; }),
                   rows.end());
        items.clear();
        if (metrics)
            d.Weights.clear();
        for (const auto &[item, weight] : std::as_const(rows)) {
            items.append(item);
            if (metrics)
                d.Weights.append(weight);
        }
    } else if (command == 3) {
        // Removal runs backwards; a metric's weight goes with its row.
        for (qsizetype i = items.size() - 1; i >= 0; --i)
            if (!items[i].checked) {
                items.removeAt(i);
                if (metrics && i < d.Weights.size())
                    d.Weights.removeAt(i);
            }
    } else {
        for (qsizetype i = 0; i < items.size(); ++i) {
            // Code 0 flips each tick, 1 sets them and 2 clears them; a metric's weight becomes "1"
            // or "0" with its tick, so a weight of 2 or 3 becomes 1.
            items[i].checked = command == 0 ? !items[i].checked : command == 1;
            // The metrics' weights follow their ticks.
            if (metrics && i < d.Weights.size())
                d.Weights[i] = items[i].checked ? QStringLiteral("1") : QStringLiteral("0");
        }
    }
    Job->SetModified(true);
}

// ---- Close ---------------------------------------------------------------------------------------

void TfrmOstrinMain::closeEvent(QCloseEvent *event)
{
    // m_closing skips the request after an auto-run end or the job's CloseShell; otherwise the job
    // decides, and a refusal keeps the window open.
    if (!m_closing) {
        bool mayClose = false;
        RunCommand(MyStB, [this, &mayClose] { mayClose = Job->CloseRequest(); });
        showJob();
        if (!mayClose) {
            event->ignore();
            return;
        }
    }
    // FormHide saves the window place before closing.
    FormHide();
    event->accept();
    // closed ends the hosted event loop.
    emit closed();
}

void TfrmOstrinMain::FormHide()
{
    saveWindowPlace();
}

// ---- The hosted shell ------------------------------------------------------------------------------

void RunHostedShell(Ostrin::TShellHost &host, int hostTag, QWidget *parent, const QString &programPath,
                    const QStringList &args)
{
    // The window lives on the stack and is modal to the whole application until its loop quits.
    TfrmOstrinMain shell(args, parent, programPath, hostTag, &host);
    shell.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(&shell, &TfrmOstrinMain::closed, &loop, &QEventLoop::quit);
    shell.show();
    // When the window is no longer visible after show, the loop is skipped, since the closed
    // signal could already have been sent.
    if (shell.isVisible())
        loop.exec();
}
