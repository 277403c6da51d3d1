#include "ViewerCommands.h"

#include "DesktopStarter.h"
#include "PathPickerLogic.h"
#include "SharedRoutinesCommon.h"
#include "SimpleViewerFrame.h"
#include "ViewerPages.h"
#include "ViewerText.h"

#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TViewerCommands::TViewerCommands(TViewerPages &pages, IReporter &reporter, QWidget *window)
    : m_pages(pages), m_reporter(reporter), m_window(window)
{
}

QString TViewerCommands::outputDirectory() const
{
    return OutputDirectory ? OutputDirectory() : QString();
}

TFrameSimpleViewer *TViewerCommands::OpenInGeneralViewer(const QString &path)
{
    return m_pages.Open(path, outputDirectory());
}

void TViewerCommands::OpenWhenExists(const QString &path)
{
    if (!path.isEmpty() && QFileInfo(path).isFile())
        OpenInGeneralViewer(path);
}

TFileDialogRequest TViewerCommands::GeneralRequest() const
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Open a result file");
    request.filter = PathPicker::QtFilter(ViewerText::ResultFilesFilter(KindNumber, LanguageCode ? LanguageCode() : QString()));
    request.folder = outputDirectory();
    if (const TFrameViewerBase *frame = m_pages.ActiveFrame(); frame && !frame->FileName().isEmpty()) {
        request.folder = QFileInfo(frame->FileName()).absolutePath();
        request.fileName = QFileInfo(frame->FileName()).fileName();
    }
    return request;
}

TFileDialogRequest TViewerCommands::MetricsRequest() const
{
    TFileDialogRequest request;
    request.caption = QStringLiteral("Open metrics reports");
    request.filter = PathPicker::QtFilter(ViewerText::MetricsFilesFilter());
    request.defaultExtension = QStringLiteral("met");
    const QString out = outputDirectory();
    request.folder = WithTrailingChar(out, QLatin1Char('/')) + QStringLiteral("Metrics");
    const ViewerText::TCounterpart counterpart =
        ViewerText::SuggestCounterpartFile(m_pages.ActiveCaption(), out, QStringLiteral("Metrics"));
    if (counterpart.Found) {
        const QFileInfo module(counterpart.Path);
        request.folder = module.absolutePath();
        const QString proposed = module.completeBaseName() + QStringLiteral(".MET");
        // The analysers write the extension in either case.
        const QString existing = ExistingFileAnyCase(request.folder + QLatin1Char('/') + proposed);
        request.fileName = existing.isEmpty() ? proposed : QFileInfo(existing).fileName();
    }
    if (!QFileInfo(request.folder).isDir()) {
        request.folder = out;
        m_reporter.ShowError(QStringLiteral("Directory for Metrics has not been created yet!"), true);
    }
    return request;
}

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
    const QString error = RunEditorForPages(editorField, m_pages, outputDirectory());
    if (!error.isEmpty())
        m_reporter.ShowError(error, false);
}

QString RunEditorForPages(const QString &editorField, const TViewerPages &pages, const QString &folder)
{
    const TFrameViewerBase *frame = pages.ActiveFrame();
    return RunExternalEditor(ExternalEditorStart(editorField, frame ? frame->FileName() : QString()), folder);
}
