/*
 * TFrameSpecsObj reads an object-oriented specification listing into the tree model and, as tree
 * nodes are selected, shows the section's text and moves the source view to the matching line.
 * LoadFile clears both source marks, loads the listing, builds the model and only then records the
 * file name. nodeChanged works by depth: a depth-1 node shows its section and fills in its subtree
 * the first time, and deeper nodes select their listing line and jump to the source. A depth-3
 * node of section type 5 also sets the green and red marks, which showMarks paints as extra
 * selections.
 */
#include "SpecsFrameObj.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTreeView>

TFrameSpecsObj::TFrameSpecsObj(QWidget *parent)
    : TFrameSpecsBase(parent)
{
}

void TFrameSpecsObj::LoadFile(const QString &fileName)
{
    beginLoad(fileName);
    // Marks from the previous file would point into the old document, so both are reset and the
    // empty set is painted before anything is read.
    m_green = m_red = TMark();
    showMarks();
    m_listing.Load(fileName);
    m_model->BuildObj(m_listing);
    if (m_job.AutoExpand)
        TreeView1->expandAll();
    // Called last, so the name and FileDate change only once Load and BuildObj have returned.
    SetFileName(fileName);
}

int TFrameSpecsObj::programOf(int descriptor) const
{
    // A descriptor outside the list gives -1 instead of reaching at(); with 3 descriptors, index 3
    // gives -1.
    return descriptor < 0 || descriptor >= m_listing.Descriptors().size() ? -1 : m_listing.Descriptors().at(descriptor).ProgramIndex;
}

QString TFrameSpecsObj::programName(int program) const
{
    // value() returns an empty name for an index outside the list, including the -1 that programOf
    // returns.
    return m_listing.Programs().value(program);
}

void TFrameSpecsObj::nodeChanged(const QModelIndex &index)
{
    const int depth = m_model->DepthOf(index);
    // Depth 0 or below has no section above it, so the entry panel is cleared.
    if (depth < 1) {
        clearEntry();
        return;
    }
    // Any node below a section takes its section type and content from the depth-1 ancestor.
    const QModelIndex sectionNode = m_model->AncestorAt(index, 1);
    const int descriptor = m_model->DescriptorOf(sectionNode);
    const int section = m_listing.Descriptors().at(descriptor).SectionType;
    const QStringList content = m_listing.ContentOf(descriptor);
    if (depth == 1) {
        LabelListType->setText(SpecsObj::SectionCaption(section));
        LabelComment->setText(SpecsObj::SectionComment(section));
        MemoSpecs->setPlainText(content.join(u'\n'));
        MemoSpecs->moveCursor(QTextCursor::Start);
        // Children are added only while the section has none, so selecting it again adds no
        // duplicates.
        if (m_model->rowCount(sectionNode) == 0) {
            m_model->AddChildren(sectionNode, SpecsObj::SubTree(section, content));
            if (section == 5)
                expandAfterBuild(sectionNode);
        }
        return;
    }
    // The section text may not have been shown yet, so it is filled in before a line of it is
    // selected.
    if (MemoSpecs->toPlainText().isEmpty())
        MemoSpecs->setPlainText(content.join(u'\n'));
    const int line = m_model->LineOf(index);
    if (line < 0)
        return;
    selectListLine(line);
    if (!SpecsObj::HasSourceLines(section))
        return;
    // Only a depth-3 node of section type 5 counts as a reference; every other item jumps straight
    // to its own source line.
    const bool reference = section == 5 && depth == 3;
    if (!reference) {
        goToSourceLine(SpecsObj::ItemSourceLine(content.value(line)), 4);
        return;
    }
    // A call: its method's line green, the called name in its own line red.
    const int groupLine = m_model->LineOf(index.parent());
    selectListLine(groupLine);
    const int methodLine = SpecsObj::ItemSourceLine(content.value(groupLine));
    goToSourceLine(methodLine, 4);
    m_green = TMark{methodLine - 1, 0, RichEditSourceView->document()->findBlockByNumber(methodLine - 1).length() - 1};
    // Cleared so that a name that is not found does not leave the previous red mark in place.
    m_red = TMark();
    selectListLine(line);
    const int callLine = SpecsObj::ItemSourceLine(content.value(line));
    goToSourceLine(callLine, 4);
    const QTextBlock block = RichEditSourceView->document()->findBlockByNumber(callLine - 1);
    const auto [column, length] = SpecsObj::FindReference(block.text(), SpecsObj::ReferencedName(content.value(line)));
    // A column of -1 means the name was not found: only the green mark is set, and the cursor
    // stays on the call line.
    if (column >= 0) {
        m_red = TMark{callLine - 1, column, length};
        QTextCursor c(block);
        // With the block at position 300, column 8 and length 5, characters 308 to 313 are
        // selected.
        c.setPosition(block.position() + column);
        c.setPosition(block.position() + column + length, QTextCursor::KeepAnchor);
        RichEditSourceView->setTextCursor(c);
        RichEditSourceView->setFocus();
    }
    showMarks();
}

void TFrameSpecsObj::showMarks()
{
    QList<QTextEdit::ExtraSelection> marks;
    // A mark with Line -1 adds nothing; the colour changes only the foreground, and the whole list
    // replaces the previous extra selections.
    const auto mark = [this, &marks](const TMark &m, Qt::GlobalColor colour) {
        if (m.Line < 0)
            return;
        const QTextBlock block = RichEditSourceView->document()->findBlockByNumber(m.Line);
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(block);
        s.cursor.setPosition(block.position() + m.Column);
        s.cursor.setPosition(block.position() + m.Column + m.Length, QTextCursor::KeepAnchor);
        s.format.setForeground(colour);
        marks << s;
    };
    mark(m_green, Qt::darkGreen);
    mark(m_red, Qt::red);
    RichEditSourceView->setExtraSelections(marks);
}
