#pragma once
// The open commands of a window's internal viewer and their dialogs: any
// result file, a metrics report, a file that may not exist yet (logs, the
// parameter file), the find dialog, and the external editor. The window
// only wires its actions to them.

#include "DefiReport.h"
#include "DefiTreeModel.h"
#include "SpecsFrame.h"
#include "Reporting.h"

#include <QPointer>
#include <QString>

#include <functional>

class QDialog;
class QLineEdit;
class QMenu;
class QWidget;
class TFrameSimpleViewer;
class TFrameViewerBase;
class TViewerPages;

class TViewerCommands
{
public:
    TViewerCommands(TViewerPages &pages, IReporter &reporter, QWidget *window);

    // What the window knows.
    std::function<QString()> OutputDirectory;
    std::function<QString()> LanguageCode;
    int KindNumber = 0;
    // Runs a command as the window runs its user commands (ending at EAbort).
    std::function<void(const std::function<void()> &)> RunCommand;

    // Shows the file on a plain text page; a missing file ends the command.
    TFrameSimpleViewer *OpenInGeneralViewer(const QString &path);
    // The same for a file that need not exist: nothing happens without it.
    void OpenWhenExists(const QString &path);

    // The open dialogs as they are asked.
    TFileDialogRequest GeneralRequest() const;
    TFileDialogRequest MetricsRequest() const;   // reports a missing "Metrics" folder
    TFileDialogRequest DefisRequest() const;     // reports a missing "Defis" folder
    // "Open a file in the general internal viewer" and "Show metrics":
    // the dialog, then the file; cancelling ends the command with "File
    // search cancelled".
    void ViewGeneral();
    void ViewMetrics();

    // The job's sources that a deficiency report's violations are shown from.
    std::function<TDefiSourceLookup()> DefiSourceLookup;
    // Offered on the tree of every deficiency page.
    QPointer<QMenu> DefiTreeMenu;
    // "Open deficiency reports": the dialog, then OpenDeficiencyReport.
    // True when a new deficiency viewer page was made.
    bool ViewDefis();
    // A report of the job's "Defis" folder on its page: a plain text page for
    // the languages "GER" and "ENG", else the deficiency viewer. A report of
    // another output directory, or a missing one, ends the command.
    TFrameViewerBase *OpenDeficiencyReport(const QString &path);
    // Re-sorts the tree of the deficiency page in front; other pages stay.
    void SortDefis(TDefiSortOrder order);

    // What a specification page is read with (sources, tree settings).
    std::function<TSpecsJob()> SpecsJob;
    // The dialog of "Open specification listings": in the "Specs" folder, at
    // the listing of the page in front with the language's extension. The
    // entry the filter preselects comes first.
    TFileDialogRequest SpecsRequest() const;
    // "Open specification listings": the dialog, then OpenSpecListing.
    TFrameViewerBase *ViewSpecs();
    // A listing of the job's "Specs" folder on a page whose viewer the
    // language chooses: plain text for "DLI" and "SQL", the requirement
    // viewer for "GER" and "ENG", the procedural viewer for "ASM", "COB",
    // "PLI" and "RPG", else the object viewer. A page of the same listing
    // is reloaded only when the user says so.
    TFrameViewerBase *OpenSpecListing(const QString &path);

    // "Find text": the find dialog near the current page's text view.
    void ShowFindDialog();
    QDialog *FindDialog() const { return m_findDialog; }

    // "Call external editor": the program of the editor field (its
    // default when empty), in the output directory, waited for.
    void CallExternalEditor(const QString &editorField);

private:
    QString askFile(const TFileDialogRequest &request);
    // The dialog in folderWord of the output directory, at the counterpart of
    // the page in front (its name with extension) when that folder exists;
    // without the folder in the output directory, after saying so.
    TFileDialogRequest resultFolderRequest(const QString &folderWord, const QString &extension) const;
    QString outputDirectory() const;

    TViewerPages &m_pages;
    IReporter &m_reporter;
    QPointer<QWidget> m_window;
    QPointer<QDialog> m_findDialog;
    QPointer<QLineEdit> m_findText;
};

// Starts the external editor for the file in front of pages (see
// ExternalEditorStart), in folder; the message when nothing could be
// started, else empty.
QString RunEditorForPages(const QString &editorField, const TViewerPages &pages, const QString &folder);
