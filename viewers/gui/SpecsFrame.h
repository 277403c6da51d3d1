#pragma once
// Viewer pages of specification listings: the tree of programs and list
// types (or sections) on the left, the program's source on the right, and
// below it the chosen entry's labels and lines. The listing, its tree and
// its sub-trees are the core's; the frames show them and follow the lines
// into the source.

#include "DefiReport.h"
#include "SpecsListing.h"
#include "SpecsTreeModel.h"
#include "ViewerBaseFrame.h"

#include <QString>

class QLabel;
class QModelIndex;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeView;
class QVBoxLayout;
class QWidget;

// What a specification page is read with.
struct TSpecsJob
{
    QString OutputDirectory;
    QString LanguageCode;
    TDefiSourceLookup Sources;
    bool AutoExpand = false;       // "Viewer.AutoExpand"
    bool CompressedTree = false;   // "SpecViewer.CompressedTree"
};

// The parts the procedural and the object viewer share.
class TFrameSpecsBase : public TFrameViewerBase
{
    Q_OBJECT
public:
    explicit TFrameSpecsBase(QWidget *parent = nullptr);

    QWidget *PanelTop;
    QLabel *LabelDescr;
    QPushButton *BitBtnClose;
    QSplitter *SplitterSpecs;
    QTreeView *TreeView1;
    QPlainTextEdit *RichEditSourceView;
    QLabel *LabelListType;
    QLabel *LabelComment;
    QPlainTextEdit *MemoSpecs;

    void SetJob(const TSpecsJob &job) { m_job = job; }
    void SetViewerFont(const QFont &font) override;
    QWidget *TextView() const override;
    TSpecsTreeModel *Model() const { return m_model; }
    const TDefiReportPlace &Place() const { return m_place; }
    QString ShownSourceFile() const { return m_shownSourceFile; }
    // How often a source was read into the source view.
    int SourceLoads() const { return m_sourceLoads; }

    // Double click in the list view: an integer selected there is a source
    // line, shown five lines below the top.
    void ListDoubleClicked();

protected:
    // Component, module and source from the path below the "Specs" folder;
    // the views cleared.
    void beginLoad(const QString &fileName);
    // The program the node's descriptor belongs to; -1 for none.
    virtual int programOf(int descriptor) const = 0;
    virtual QString programName(int program) const = 0;
    // After the node became current (its program's source is shown).
    virtual void nodeChanged(const QModelIndex &index) = 0;
    // Selects the list view's line (one line above it).
    void selectListLine(int line);
    // Selects a source line (1-based), linesAbove lines below the top;
    // ends the command with "Line number %d is too high" beyond the end.
    void goToSourceLine(int line, int linesAbove);
    void clearEntry();
    void expandAfterBuild(const QModelIndex &index);
    bool eventFilter(QObject *watched, QEvent *event) override;

    TSpecsJob m_job;
    TSpecsTreeModel *m_model;
    TDefiReportPlace m_place;

private:
    bool nodeChanging(const QModelIndex &index);
    void loadSource(const QString &programName);
    void showCaretLine();

    QString m_shownSourceFile;
    int m_shownProgram = -2;   // -2: none shown
    int m_sourceLoads = 0;
    bool m_quiet = false;
};

// A procedural listing: the entries by program and list type.
class TFrameSpecs : public TFrameSpecsBase
{
    Q_OBJECT
public:
    explicit TFrameSpecs(QWidget *parent = nullptr);

    QLabel *LabelHeader;

    // Reads the listing, joined from its native parts when its extension is
    // not the language code's; raises EFileError.
    void LoadFile(const QString &fileName) override;
    const TSpecsListing &Listing() const { return m_listing; }

protected:
    int programOf(int descriptor) const override;
    QString programName(int program) const override;
    void nodeChanged(const QModelIndex &index) override;

private:
    TSpecsListing m_listing;
};
