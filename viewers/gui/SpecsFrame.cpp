/*
 * Builds the specification listing pages. The base frame puts the tree on the left and, on the
 * right, the source view above an entry panel of list type, comment and list lines. When a tree
 * node becomes current, nodeChanging loads the source of the program behind its top-level ancestor
 * if another one is shown. On failure it puts the previous node back under m_quiet; otherwise the
 * subclass's nodeChanged fills the entry panel. A subclass's LoadFile calls beginLoad first to
 * reset the place, the views and the shown program. TFrameSpecs adds a table header label and
 * builds each list type's sub-tree the first time that node is shown.
 */
#include "SpecsFrame.h"

#include "Commands.h"
#include "Errors.h"
#include "LayoutHelpers.h"
#include "Reporting.h"
#include "TextFile.h"
#include "ViewerText.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTextBlock>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

TFrameSpecsBase::TFrameSpecsBase(QWidget *parent)
    : TFrameViewerBase(parent)
    , m_model(new TSpecsTreeModel(this))
{
    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    LabelDescr = new QLabel(PanelTop);
    LabelDescr->setObjectName(QStringLiteral("LabelDescr"));
    // Plain text format keeps listing text from ever being read as rich text.
    LabelDescr->setTextFormat(Qt::PlainText);
    BitBtnClose = new QPushButton(QStringLiteral("&Close"), PanelTop);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    auto *top = new QHBoxLayout(PanelTop);
    top->setContentsMargins(4, 2, 4, 2);
    top->addWidget(LabelDescr, 1);
    top->addWidget(BitBtnClose);

    SplitterSpecs = new QSplitter(Qt::Horizontal, this);
    SplitterSpecs->setObjectName(QStringLiteral("SplitterSpecs"));
    TreeView1 = new QTreeView(SplitterSpecs);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setUniformRowHeights(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setModel(m_model);

    auto *right = new QSplitter(Qt::Vertical, SplitterSpecs);
    right->setObjectName(QStringLiteral("SplitterSource"));
    RichEditSourceView = new QPlainTextEdit(right);
    RichEditSourceView->setObjectName(QStringLiteral("RichEditSourceView"));
    RichEditSourceView->setReadOnly(true);
    RichEditSourceView->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Read-only yet selectable, so the view keeps a caret whose line showCaretLine reports.
    RichEditSourceView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    auto *lower = new QWidget(right);
    lower->setObjectName(QStringLiteral("PanelSpecs"));
    LabelListType = new QLabel(lower);
    LabelListType->setObjectName(QStringLiteral("LabelListType"));
    LabelListType->setTextFormat(Qt::PlainText);
    LabelComment = new QLabel(lower);
    LabelComment->setObjectName(QStringLiteral("LabelComment"));
    LabelComment->setTextFormat(Qt::PlainText);
    MemoSpecs = new QPlainTextEdit(lower);
    MemoSpecs->setObjectName(QStringLiteral("MemoSpecs"));
    MemoSpecs->setReadOnly(true);
    MemoSpecs->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The filter sits on the viewport because a QPlainTextEdit receives its mouse events there.
    MemoSpecs->viewport()->installEventFilter(this);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setObjectName(QStringLiteral("LayoutSpecs"));
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(LabelListType);
    lowerLayout->addWidget(LabelComment);
    lowerLayout->addWidget(MemoSpecs, 1);
    // Index 1 is the vertical source and entry splitter, which takes any extra width.
    SplitterSpecs->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelTop);
    layout->addWidget(SplitterSpecs, 1);

    connect(BitBtnClose, &QPushButton::clicked, this, &TFrameViewerBase::CloseRequested);
    connect(TreeView1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current, const QModelIndex &previous) {
                // Changes the frame makes itself (the rollback below, loadSource) pass under
                // m_quiet; an invalid current index has nothing to show.
                if (m_quiet || !current.isValid())
                    return;
                if (!nodeChanging(current)) {
                    // The previous node is restored under m_quiet so this restore does not
                    // re-enter the handler; the rollback resets the flag on return.
                    const QScopedValueRollback quiet(m_quiet, true);
                    TreeView1->selectionModel()->setCurrentIndex(previous, QItemSelectionModel::ClearAndSelect);
                    return;
                }
                // nodeChanged runs as a command, so an EAbort from goToSourceLine ends it while
                // the node stays current.
                RunCommand(StatusBar, [this, current] { nodeChanged(current); });
            });
    connect(RichEditSourceView, &QPlainTextEdit::cursorPositionChanged, this, [this] { showCaretLine(); });
}

void TFrameSpecsBase::SetViewerFont(const QFont &font)
{
    TFrameViewerBase::SetViewerFont(font);
    RichEditSourceView->setFont(font);
    MemoSpecs->setFont(font);
}

QWidget *TFrameSpecsBase::TextView() const
{
    return RichEditSourceView;
}

void TFrameSpecsBase::beginLoad(const QString &fileName)
{
    SetFileName(fileName);
    // The path below the "Specs" folder of the output directory gives the place; when the file
    // lies outside it, the result is empty and the bare file name is used.
    QString relative = DefiReports::RelativePath(fileName, m_job.OutputDirectory, QStringLiteral("Specs"));
    if (relative.isEmpty())
        relative = QFileInfo(fileName).fileName();
    m_place = TDefiReportPlace::FromRelativePath(relative);
    LabelDescr->setText(m_place.Caption());
    RichEditSourceView->clear();
    clearEntry();
    // The current viewer font is reapplied to both edits.
    SetViewerFont(ViewerFont());
    // -2 matches no program, so the first node chosen always loads its source.
    m_shownProgram = -2;
    m_shownSourceFile.clear();
}

void TFrameSpecsBase::clearEntry()
{
    LabelListType->clear();
    LabelComment->clear();
    MemoSpecs->clear();
}

bool TFrameSpecsBase::nodeChanging(const QModelIndex &index)
{
    if (StatusBar)
        StatusBar->ClearMessage();
    // The program comes from the descriptor of the top-level ancestor; -1 (no program) or the
    // program already shown needs no load.
    const int program = programOf(m_model->DescriptorOf(m_model->AncestorAt(index, 0)));
    if (program < 0 || program == m_shownProgram)
        return true;
    // The result is false when loadSource raised, and the caller then restores the previous node;
    // m_shownProgram is set only after a successful load.
    return RunCommand(StatusBar, [this, program] {
        loadSource(programName(program));
        m_shownProgram = program;
    });
}

void TFrameSpecsBase::loadSource(const QString &name)
{
    // Under m_quiet, the caret moves from clear and setPlainText reach neither the status bar nor
    // the tree handler.
    const QScopedValueRollback quiet(m_quiet, true);
    RichEditSourceView->clear();
    clearEntry();
    m_shownSourceFile.clear();
    // Nothing counts as shown until the load succeeds, so a failed load leaves the next node to
    // try again.
    m_shownProgram = -2;
    bool found = false;
    const QString path = m_job.Sources.Locate(m_place, name, found);
    // Locate returns the path even when nothing is found, so the message can name it; EAbort then
    // ends the command.
    if (!found) {
        if (StatusBar)
            StatusBar->ErrorAndAbort(QStringLiteral("Source file ") + path + QStringLiteral(" is not available"));
        throw EAbort();
    }
    RichEditSourceView->setPlainText(ViewerText::FromBytes(TextFile::readBytes(path), QString()).Text);
    // From here on, the page's file is the source, not the listing.
    SetFileName(path);
    m_shownSourceFile = path;
    ++m_sourceLoads;
}

void TFrameSpecsBase::selectListLine(int line)
{
    SelectEditLine(MemoSpecs, line, 1);
}

void TFrameSpecsBase::goToSourceLine(int line, int linesAbove)
{
    // A line below 1 names no source line, and nothing happens.
    if (line < 1)
        return;
    if (line > RichEditSourceView->document()->blockCount()) {
        if (StatusBar)
            StatusBar->ErrorAndAbort(QStringLiteral("Line number %1 is too high").arg(line));
        throw EAbort();
    }
    // The 1-based line becomes a 0-based block number.
    SelectEditLine(RichEditSourceView, line - 1, linesAbove);
}

void TFrameSpecsBase::expandAfterBuild(const QModelIndex &index)
{
    if (!m_job.AutoExpand)
        TreeView1->expand(index);
}

void TFrameSpecsBase::ListDoubleClicked()
{
    bool ok = false;
    // After the double click the selection is the word under the mouse; "0042" trimmed gives 42,
    // which is shown 5 lines below the top. Any non-integer is ignored.
    const int line = MemoSpecs->textCursor().selectedText().trimmed().toInt(&ok);
    if (ok)
        RunCommand(StatusBar, [this, line] { goToSourceLine(line, 5); });
}

bool TFrameSpecsBase::eventFilter(QObject *watched, QEvent *event)
{
    // After the edit has selected the word under the mouse.
    if (watched == MemoSpecs->viewport() && event->type() == QEvent::MouseButtonDblClick)
        QTimer::singleShot(0, this, [this] { ListDoubleClicked(); });
    // The event still reaches the edit, which selects the word before the queued call reads it.
    return TFrameViewerBase::eventFilter(watched, event);
}

void TFrameSpecsBase::showCaretLine()
{
    // Nothing is reported while the frame moves the caret itself, without a status bar, or before
    // a source is shown.
    if (m_quiet || !StatusBar || m_shownSourceFile.isEmpty())
        return;
    const QTextCursor c = RichEditSourceView->textCursor();
    StatusBar->ShowInfo(ViewerText::LinePosition(c.blockNumber() + 1, RichEditSourceView->blockCount(), m_shownSourceFile));
}

// ---- Procedural listings ----------------------------------------------------------------

TFrameSpecs::TFrameSpecs(QWidget *parent)
    : TFrameSpecsBase(parent)
{
    // The header label is created in the lower panel that holds the list view.
    LabelHeader = new QLabel(MemoSpecs->parentWidget());
    LabelHeader->setObjectName(QStringLiteral("LabelHeader"));
    LabelHeader->setTextFormat(Qt::PlainText);
    // Index 2 puts the header between the comment label and the list view (list type 0, comment 1,
    // list 2).
    if (auto *layout = qobject_cast<QVBoxLayout *>(MemoSpecs->parentWidget()->layout()))
        layout->insertWidget(2, LabelHeader);
}

void TFrameSpecs::LoadFile(const QString &fileName)
{
    // beginLoad runs first, so the views are cleared even when the listing fails to load.
    beginLoad(fileName);
    LabelHeader->clear();
    // This can raise EFileError after the views were cleared.
    m_listing.Load(fileName, m_job.LanguageCode);
    m_model->BuildProcedural(m_listing);
    if (m_job.AutoExpand)
        TreeView1->expandAll();
    // The page's file stays the listing until a source is shown.
    SetFileName(fileName);
}

int TFrameSpecs::programOf(int descriptor) const
{
    // Descriptors outside the list give -1, meaning no program and no source to load.
    return descriptor < 0 || descriptor >= m_listing.Descriptors().size() ? -1 : m_listing.Descriptors().at(descriptor).ProgramIndex;
}

QString TFrameSpecs::programName(int program) const
{
    return m_listing.Programs().value(program);
}

void TFrameSpecs::nodeChanged(const QModelIndex &index)
{
    const int depth = m_model->DepthOf(index);
    // Depth 0 is a program node, which has no entry to show, so the panel is cleared.
    if (depth < 1) {
        clearEntry();
        LabelHeader->clear();
        return;
    }
    // The depth-1 ancestor is the list type node carrying the descriptor, for type nodes and their
    // items alike.
    const QModelIndex typeNode = m_model->AncestorAt(index, 1);
    const int descriptor = m_model->DescriptorOf(typeNode);
    const TSpecsDescriptor &d = m_listing.Descriptors().at(descriptor);
    const QStringList content = m_listing.ContentOf(descriptor);
    if (depth == 1) {
        LabelListType->setText(SpecsListing::ListTypeCaption(d.ListType));
        // CRLF becomes LF so the label shows no stray carriage returns.
        LabelComment->setText(QString(d.Comment).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        LabelHeader->setText(SpecsListing::HeaderRule() + u'\n' + d.TableHeader);
        MemoSpecs->setPlainText(content.join(u'\n'));
        MemoSpecs->moveCursor(QTextCursor::Start);
        // The sub-tree is built only the first time the type node is shown; later visits find its
        // children and skip this.
        if (m_model->rowCount(typeNode) == 0) {
            m_model->AddChildren(typeNode, SpecsListing::SubTree(d.ListType, content, m_job.CompressedTree));
            // Data flow sub-trees start collapsed unless AutoExpand is set.
            if (d.ListType == SpecsListing::DataFlow && !m_job.AutoExpand)
                TreeView1->collapse(typeNode);
            expandAfterBuild(typeNode);
        }
        return;
    }
    // An item: its line in the list view, and its source line when it names one.
    if (MemoSpecs->toPlainText().isEmpty())
        MemoSpecs->setPlainText(content.join(u'\n'));
    // A negative line means the item has no list line, and nothing is selected.
    const int line = m_model->LineOf(index);
    if (line < 0)
        return;
    selectListLine(line);
    // The source line is read from the item's list line and shown 4 lines below the top.
    goToSourceLine(SpecsListing::ItemSourceLine(d.ListType, content.value(line)), 4);
}
