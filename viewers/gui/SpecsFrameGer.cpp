/*
 * Builds a one-view listing page: a control bar with an editable lookup combo, Print and Close
 * above a read-only source view. LoadFile reads the text and takes its objects and their lines
 * from SpecsGer::Objects. Typing narrows the combo's entries through NarrowLookup, and choosing an
 * entry calls GoToObject with its line. GoToObject selects that line and marks its columns 4 to 10
 * red, keeping the mark in m_red.
 */
#include "SpecsFrameGer.h"

#include "DialogService.h"
#include "LayoutHelpers.h"
#include "TextFile.h"
#include "ViewerText.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

TFrameSpecsGer::TFrameSpecsGer(QWidget *parent)
    : TFrameViewerBase(parent)
{
    PanelControls = new QWidget(this);
    PanelControls->setObjectName(QStringLiteral("PanelControls"));
    LabelGoTo = new QLabel(QStringLiteral("Go to object:"), PanelControls);
    LabelGoTo->setObjectName(QStringLiteral("LabelGoTo"));
    IncComboLookup = new QComboBox(PanelControls);
    IncComboLookup->setObjectName(QStringLiteral("IncComboLookup"));
    IncComboLookup->setEditable(true);
    // NoInsert keeps typed text out of the list, so the items are only objects.
    IncComboLookup->setInsertPolicy(QComboBox::NoInsert);
    IncComboLookup->setMinimumContentsLength(30);
    IncComboLookup->setToolTip(QStringLiteral("Use *<search text> \rto search within the strings"));
    LabelGoTo->setBuddy(IncComboLookup);
    BitBtnPrint = new QPushButton(QStringLiteral("&Print"), PanelControls);
    BitBtnPrint->setObjectName(QStringLiteral("BitBtnPrint"));
    BitBtnClose = new QPushButton(QStringLiteral("&Close"), PanelControls);
    BitBtnClose->setObjectName(QStringLiteral("BitBtnClose"));
    BitBtnClose->setVisible(true);
    auto *top = new QHBoxLayout(PanelControls);
    top->setContentsMargins(4, 2, 4, 2);
    top->addWidget(LabelGoTo);
    top->addWidget(IncComboLookup, 1);
    top->addWidget(BitBtnPrint);
    top->addWidget(BitBtnClose);

    RichEditSourceView = new QPlainTextEdit(this);
    RichEditSourceView->setObjectName(QStringLiteral("RichEditSourceView"));
    RichEditSourceView->setReadOnly(true);
    RichEditSourceView->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelControls);
    layout->addWidget(RichEditSourceView, 1);

    connect(BitBtnClose, &QPushButton::clicked, this, &TFrameViewerBase::CloseRequested);
    connect(BitBtnPrint, &QPushButton::clicked, this, [this] { PrintContent(); });
    // textEdited fires only for user typing, not for setEditText in NarrowLookup, so refilling the
    // combo does not loop.
    connect(IncComboLookup->lineEdit(), &QLineEdit::textEdited, this, [this](const QString &typed) { NarrowLookup(typed); });
    connect(IncComboLookup, &QComboBox::activated, this, [this](int index) {
        // Each item carries its object's line as its data.
        const QVariant line = IncComboLookup->itemData(index);
        if (line.isValid())
            GoToObject(line.toInt());
    });
}

void TFrameSpecsGer::LoadFile(const QString &fileName)
{
    const QString text = ViewerText::FromBytes(TextFile::readBytes(fileName), QString()).Text;
    RichEditSourceView->setPlainText(text);
    SetFileName(fileName);
    m_loadTime = QDateTime::currentDateTime();
    m_objects = SpecsGer::Objects(TextFile::splitLines(text));
    // Block -1 means no line is marked.
    m_red = {-1, 0, 0};
    RichEditSourceView->setExtraSelections({});
    // Fills the combo from the new objects with nothing typed.
    NarrowLookup(QString());
}

void TFrameSpecsGer::NarrowLookup(const QString &typed)
{
    // Signals from the combo are blocked while it is rebuilt, so clearing and adding items trigger
    // no handlers.
    const QSignalBlocker block(IncComboLookup);
    IncComboLookup->clear();
    for (const SpecsGer::TObjectEntry &e : SpecsGer::Narrow(m_objects, typed))
        IncComboLookup->addItem(e.Name, e.Line);
    // No item is chosen, and the typed text, wiped by clear, is put back.
    IncComboLookup->setCurrentIndex(-1);
    IncComboLookup->setEditText(typed);
}

void TFrameSpecsGer::GoToObject(int line)
{
    // The caret goes to the start first, so a rejected line leaves it at the top.
    RichEditSourceView->moveCursor(QTextCursor::Start);
    // Lines below 1, or not below the block count, are ignored.
    if (line >= RichEditSourceView->document()->blockCount() || line < 1)
        return;
    SelectEditLine(RichEditSourceView, line - 1, 1);
    const QTextBlock block = RichEditSourceView->document()->findBlockByNumber(line - 1);
    QTextCursor c(block);
    // The columns are clipped to the block's length less its separator. For example, "AB123" has
    // length 6, so from 4 to 5 marks only "3"; "AB" gives 2 to 2, an empty mark.
    const int from = qMin(4, block.length() - 1);
    const int to = qMin(10, block.length() - 1);
    c.setPosition(block.position() + from);
    c.setPosition(block.position() + to, QTextCursor::KeepAnchor);
    RichEditSourceView->setTextCursor(c);
    QTextEdit::ExtraSelection red;
    red.cursor = c;
    red.format.setForeground(Qt::red);
    RichEditSourceView->setExtraSelections({red});
    // m_red keeps the block, the start column and the marked length.
    m_red = {line - 1, from, to - from};
}

void TFrameSpecsGer::SetViewerFont(const QFont &font)
{
    TFrameViewerBase::SetViewerFont(font);
    RichEditSourceView->setFont(font);
}

QWidget *TFrameSpecsGer::TextView() const
{
    return RichEditSourceView;
}

void TFrameSpecsGer::PrintContent()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (!Dialogs::canAsk() || dialog.exec() != QDialog::Accepted)
        return;
    // Dots in the job title become underscores, so "A.B.txt" prints as "A_B_txt".
    printer.setDocName(QFileInfo(FileName()).fileName().replace(u'.', u'_'));
    RichEditSourceView->document()->print(&printer);
}
