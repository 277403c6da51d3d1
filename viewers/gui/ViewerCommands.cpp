/*
 * TViewerCommands turns the window's viewer commands into file dialogs and page opens on
 * TViewerPages. The request builders place each dialog in the output directory or in one of its
 * result folders, at the counterpart of the page in front. askFile ends the command when the
 * dialog is cancelled, so the open methods always get a path. OpenDeficiencyReport and
 * OpenSpecListing choose the frame from the language code and pass OpenFrame a factory that
 * captures the job settings. The find dialog is built once and runs its search through RunCommand.
 */
#include "ViewerCommands.h"

#include "DefiFrame.h"
#include "DesktopStarter.h"
#include "PathPickerLogic.h"
#include "SharedRoutinesCommon.h"
#include "SimpleViewerFrame.h"
#include "SpecsFrameGer.h"
#include "SpecsFrameObj.h"
#include "ViewerPages.h"
#include "ViewerText.h"

#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeView>

TViewerCommands::TViewerCommands(TViewerPages &pages, IReporter &reporter, QWidget *window)
    : m_pages(pages), m_reporter(reporter), m_window(window)
{
}

namespace {

// Common base of every open dialog: the stored filter converted by PathPicker::QtFilter, plus the
// shared button labels.
TFileDialogRequest openRequest(const QString &caption, const QString &storedFilter, int filterIndex)
{
    TFileDialogRequest request;
    request.caption = caption;
    request.filter = PathPicker::QtFilter(storedFilter);
    request.filterIndex = filterIndex;
    request.acceptLabel = QStringLiteral("&Do Open");
    request.rejectLabel = QStringLiteral("&No, Dismiss");
    return request;
}

} // namespace

QString TViewerCommands::outputDirectory() const
{
    // Without the callback the folder is empty.
    return OutputDirectory ? OutputDirectory() : QString();
}

TFrameSimpleViewer *TViewerCommands::OpenInGeneralViewer(const QString &path)
{
    return m_pages.Open(path, outputDirectory());
}

void TViewerCommands::OpenWhenExists(const QString &path)
{
    // Only a regular file is opened, so a missing path or a folder is skipped silently instead of
    // reaching OpenFrame's error message.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        OpenInGeneralViewer(path);
}

TFileDialogRequest TViewerCommands::GeneralRequest() const
{
    // "All files" comes up first: results have many extensions.
    TFileDialogRequest request = openRequest(
        QStringLiteral("Open a result file"),
        ViewerText::ResultFilesFilter(KindNumber, LanguageCode ? LanguageCode() : QString()), KindNumber == 7 ? 3 : 2);
    request.folder = outputDirectory();
    // When a page with a file is in front, the dialog starts at that file's folder and name.
    if (const TFrameViewerBase *frame = m_pages.ActiveFrame(); frame && !frame->FileName().isEmpty()) {
        request.folder = QFileInfo(frame->FileName()).absolutePath();
        request.fileName = QFileInfo(frame->FileName()).fileName();
    }
    return request;
}

TFileDialogRequest TViewerCommands::resultFolderRequest(const QString &folderWord, const QString &extension) const
{
    // The caption and filter are the caller's.
    TFileDialogRequest request = openRequest(QString(), QString(), 0);
    const QString out = outputDirectory();
    request.folder = WithTrailingChar(out, QLatin1Char('/')) + folderWord;
    // The counterpart comes from the front page's caption; when none is found, the dialog stays in
    // the result folder with no file name.
    const ViewerText::TCounterpart counterpart = ViewerText::SuggestCounterpartFile(m_pages.ActiveCaption(), out, folderWord);
    if (counterpart.Found) {
        const QFileInfo module(counterpart.Path);
        request.folder = module.absolutePath();
        // completeBaseName drops only the last suffix: "Mod.a.cob" with ".MET" gives "Mod.a.MET".
        const QString proposed = module.completeBaseName() + extension;
        // The analysers write the extension in either case.
        const QString existing = ExistingFileAnyCase(request.folder + QLatin1Char('/') + proposed);
        request.fileName = existing.isEmpty() ? proposed : QFileInfo(existing).fileName();
    }
    // Checked after the counterpart, so a missing counterpart folder also falls back to the output
    // directory, with the error shown.
    if (!QFileInfo(request.folder).isDir()) {
        request.folder = out;
        m_reporter.ShowError(QStringLiteral("Directory for ") + folderWord + QStringLiteral(" has not been created yet!"), true);
    }
    return request;
}

TFileDialogRequest TViewerCommands::MetricsRequest() const
{
    TFileDialogRequest request = resultFolderRequest(QStringLiteral("Metrics"), QStringLiteral(".MET"));
    request.caption = QStringLiteral("Open metrics reports");
    request.filter = PathPicker::QtFilter(ViewerText::MetricsFilesFilter());
    request.filterIndex = 3;   // both kinds of metrics files
    request.defaultExtension = QStringLiteral("met");
    return request;
}

TFileDialogRequest TViewerCommands::DefisRequest() const
{
    TFileDialogRequest request = resultFolderRequest(QStringLiteral("Defis"), QStringLiteral(".def"));
    request.caption = QStringLiteral("Open a deficiency report");
    request.filter = PathPicker::QtFilter(QStringLiteral("Deficiency reports(*.def)|*.def"));
    request.defaultExtension = QStringLiteral("def");
    return request;
}

// An empty answer ends the command through ErrorAndAbort, so callers never receive an empty path.
QString TViewerCommands::askFile(const TFileDialogRequest &request)
{
    const QString file = m_reporter.AskOpenFileName(request);
    if (file.isEmpty())
        m_reporter.ErrorAndAbort(QStringLiteral("File search cancelled"));
    return file;
}

void TViewerCommands::ViewGeneral()
{
    OpenInGeneralViewer(askFile(GeneralRequest()));
}

void TViewerCommands::ViewMetrics()
{
    OpenInGeneralViewer(askFile(MetricsRequest()));
}

void TViewerCommands::ShowFindDialog()
{
    TFrameViewerBase *frame = m_pages.ActiveFrame();
    QWidget *view = frame ? frame->TextView() : nullptr;
    if (!view)
        return;
    // Built only once and then reused; because m_findDialog is a QPointer, a dialog that has been
    // deleted is built again.
    if (!m_findDialog) {
        m_findDialog = new QDialog(m_window);
        m_findDialog->setObjectName(QStringLiteral("FindDialog1"));
        m_findDialog->setWindowTitle(QStringLiteral("Find"));
        auto *row = new QHBoxLayout(m_findDialog);
        row->addWidget(new QLabel(QStringLiteral("Fi&nd what:"), m_findDialog));
        m_findText = new QLineEdit(m_findDialog);
        m_findText->setObjectName(QStringLiteral("EditFindText"));
        row->addWidget(m_findText, 1);
        auto *find = new QPushButton(QStringLiteral("&Find Next"), m_findDialog);
        find->setObjectName(QStringLiteral("ButtonFind"));
        find->setDefault(true);
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), m_findDialog);
        cancel->setObjectName(QStringLiteral("ButtonCancel"));
        row->addWidget(find);
        row->addWidget(cancel);
        QObject::connect(cancel, &QPushButton::clicked, m_findDialog, &QDialog::reject);
        QObject::connect(find, &QPushButton::clicked, m_findDialog, [this] {
            const QString text = m_findText->text();
            // Run through RunCommand so that the "String not found" abort from FindText is handled
            // like that of any user command; without the callback it is called directly.
            const auto find = [this, text] { m_pages.FindText(text); };
            if (RunCommand)
                RunCommand(find);
            else
                find();
        });
    }
    // Beside the text, not over it.
    m_findDialog->adjustSize();
    m_findDialog->move(view->mapToGlobal(QPoint(view->width() - m_findDialog->width(), 0)));
    m_findDialog->show();
    m_findDialog->raise();
    m_findText->setFocus();
    m_findText->selectAll();
}

void TViewerCommands::CallExternalEditor(const QString &editorField)
{
    // An empty result means the editor was started.
    const QString error = RunEditorForPages(editorField, m_pages, outputDirectory());
    if (!error.isEmpty())
        m_reporter.ShowError(error, false);
}

QString RunEditorForPages(const QString &editorField, const TViewerPages &pages, const QString &folder)
{
    const TFrameViewerBase *frame = pages.ActiveFrame();
    // With no page in front, an empty file name is passed on.
    return RunExternalEditor(ExternalEditorStart(editorField, frame ? frame->FileName() : QString()), folder);
}

bool TViewerCommands::ViewDefis()
{
    // A page that was already open comes back without a new page being made, so the counter does
    // not change and the result is false; the cast also turns down plain-text pages.
    const int pages = m_pages.PageCounter();
    const TFrameViewerBase *frame = OpenDeficiencyReport(askFile(DefisRequest()));
    return m_pages.PageCounter() != pages && qobject_cast<const TFrameDefi *>(frame);
}

TFrameViewerBase *TViewerCommands::OpenDeficiencyReport(const QString &path)
{
    const QString out = outputDirectory();
    // A non-empty refusal ends the command before any page is touched.
    if (const QString refusal = DefiReports::Refusal(path, out); !refusal.isEmpty())
        m_reporter.ErrorAndAbort(refusal);
    const QString language = LanguageCode ? LanguageCode() : QString();
    // Their reports are prose documents, not listings.
    if (SameText(language, QStringLiteral("GER")) || SameText(language, QStringLiteral("ENG")))
        return m_pages.Open(path, out);
    TViewerPageKind kind;
    kind.FrameSuffix = QStringLiteral("FrameDefi");
    kind.LogsWithoutAsking = false;
    const TDefiSourceLookup lookup = DefiSourceLookup ? DefiSourceLookup() : TDefiSourceLookup();
    // Passed on to the frame: for "DLI" and "SQL", duplicate entries count as errors.
    const bool duplicatesAreErrors = SameText(language, QStringLiteral("DLI")) || SameText(language, QStringLiteral("SQL"));
    // Copied as a QPointer into the factory, so a menu deleted before a frame is made is simply
    // skipped.
    const QPointer<QMenu> menu = DefiTreeMenu;
    kind.Make = [out, lookup, duplicatesAreErrors, menu](QWidget *page) {
        auto *frame = new TFrameDefi(page);
        frame->SetJob(out, lookup, duplicatesAreErrors);
        if (menu) {
            // With ActionsContextMenu, a right-click on the tree offers the menu's actions.
            frame->TreeView1->setContextMenuPolicy(Qt::ActionsContextMenu);
            frame->TreeView1->addActions(menu->actions());
        }
        return frame;
    };
    return m_pages.OpenFrame(path, out, kind);
}

void TViewerCommands::SortDefis(TDefiSortOrder order)
{
    if (auto *frame = qobject_cast<TFrameDefi *>(m_pages.ActiveFrame()))
        frame->SortBy(order);
}

TFileDialogRequest TViewerCommands::SpecsRequest() const
{
    const QString language = LanguageCode ? LanguageCode() : QString();
    // The extension is the language code after a dot: "COB" gives ".COB".
    TFileDialogRequest request = resultFolderRequest(QStringLiteral("Specs"), u'.' + language);
    request.caption = QStringLiteral("Open a Spec's report");
    int preselected = 0;
    QStringList entries = PathPicker::QtFilter(SpecsListing::FilesFilter(language, preselected)).split(QStringLiteral(";;"));
    // The dialog starts on its first entry.
    if (preselected > 0 && preselected < entries.size())
        entries.move(preselected, 0);
    request.filter = entries.join(QStringLiteral(";;"));
    return request;
}

TFrameViewerBase *TViewerCommands::ViewSpecs()
{
    return OpenSpecListing(askFile(SpecsRequest()));
}

TFrameViewerBase *TViewerCommands::OpenSpecListing(const QString &path)
{
    const QString out = outputDirectory();
    if (const QString refusal = DefiReports::Refusal(path, out, QStringLiteral("Specs")); !refusal.isEmpty())
        m_reporter.ErrorAndAbort(refusal);
    const QString language = LanguageCode ? LanguageCode() : QString();
    // Compares the language with SameText against each code given.
    const auto isAny = [&language](std::initializer_list<const char *> codes) {
        for (const char *code : codes)
            if (SameText(language, QLatin1String(code)))
                return true;
        return false;
    };
    if (isAny({"DLI", "SQL"}))
        return m_pages.Open(path, out);

    // This check runs before OpenFrame's own: a page matches when its caption is the same, or when
    // it differs only in the extension and is not a requirement frame.
    const QString caption = TViewerPages::Caption(path, out);
    const auto withoutExtension = [](const QString &c) {
        const QFileInfo info(c);
        // Drops the last suffix and its dot: "Specs/Mod.cob" gives "Specs/Mod"; a caption without
        // a suffix is kept as it is.
        return info.suffix().isEmpty() ? c : c.left(c.size() - info.suffix().size() - 1);
    };
    QTabWidget *tabs = m_pages.Tabs();
    for (int i = 0; tabs && i < tabs->count(); ++i) {
        const QString open = tabs->tabText(i);
        auto *frame = tabs->widget(i)->findChild<TFrameViewerBase *>(QString(), Qt::FindDirectChildrenOnly);
        const bool same = SameText(open, caption)
                          || (SameText(withoutExtension(open), withoutExtension(caption)) && !qobject_cast<TFrameSpecsGer *>(frame));
        if (!same)
            continue;
        tabs->setCurrentIndex(i);
        // Any answer but Yes leaves the existing page in front and returns its frame.
        if (m_reporter.Ask(TMsgDlgType::Warning, QStringLiteral("Module %1 is already loaded. Reload?").arg(path), mbYesNo) != mbYes)
            return frame;
        // Closed here, with the save question if the frame is modified, so OpenFrame then makes a
        // new page.
        m_pages.CloseCurrent();
        break;
    }

    TViewerPageKind kind;
    kind.FrameSuffix = QStringLiteral("FrameSpecs");
    kind.LogsWithoutAsking = false;
    if (isAny({"GER", "ENG"})) {
        kind.Make = [](QWidget *page) { return new TFrameSpecsGer(page); };
    } else {
        // The job is copied into the factory together with the output directory and the language,
        // so the frame gets them when OpenFrame makes it.
        TSpecsJob job = SpecsJob ? SpecsJob() : TSpecsJob();
        job.OutputDirectory = out;
        job.LanguageCode = language;
        const bool procedural = SpecsListing::IsProceduralLanguage(language);
        kind.Make = [job, procedural](QWidget *page) -> TFrameViewerBase * {
            TFrameSpecsBase *frame = procedural ? static_cast<TFrameSpecsBase *>(new TFrameSpecs(page)) : new TFrameSpecsObj(page);
            frame->SetJob(job);
            return frame;
        };
    }
    return m_pages.OpenFrame(path, out, kind);
}
