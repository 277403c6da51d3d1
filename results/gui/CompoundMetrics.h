#pragma once
// The compound metrics dialog: the metric summaries of a product's systems
// in a check list, summed into the product's compound summary; each summed
// system's main figures stand beside the compound column. The list and the
// sums are TCompoundImportList's and TCompoundMetrics'; the dialog draws them.

#include "CompoundSummary.h"

#include <QDialog>

class IReporter;
class QAction;
class QLabel;
class QPlainTextEdit;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmCompoundMetrics : public QDialog
{
    Q_OBJECT
public:
    TfrmCompoundMetrics(const QString &product, const QString &outputDir, const QString &jobSystem,
                        IReporter &reporter, QWidget *parent = nullptr);

    QTreeWidget *CBImportFiles;
    QLabel *LabelCommonRoot;
    QTableWidget *TableSystems;    // a row per figure, a column per system, the compound last
    QPlainTextEdit *MemoSummary;   // the summary written last
    QAction *ActSelectImporFile, *ActSelectImportDirectory, *ActRemoveUnchecked, *ActImportReverseSelection,
        *ActSelectAll, *ActUnselectAll, *ActToggleFileType, *ActShowSummary, *ActSaveToXML, *ActPrintResult;
    bool PreviewBeforePrinting = false;

    TCompoundImportList &List() { return m_list; }
    // Empties the list and fills it from the Dravik folder of the output directory.
    void Fill();
    // The list redrawn from the import list, the common root recomputed.
    void Refresh();
    // Computes, writes fileName, shows the summary and the systems; the result.
    TCompoundResult Summarize(const QString &fileName);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QAction *action(const char *name, const QString &category, const QString &caption, void (TfrmCompoundMetrics::*slot)());
    void run(void (TfrmCompoundMetrics::*slot)());
    void itemChanged(QTreeWidgetItem *item);
    void selectFiles();
    void selectDirectory();
    void removeUnchecked();
    void reverseSelection();
    void selectAll();
    void unselectAll();
    void toggleFileType();
    void showSummary();
    void saveToXML();
    void printResult();
    void showSystems(const TCompoundResult &result);

    TCompoundImportList m_list;
    QString m_outputDir, m_jobSystem;
    IReporter &m_reporter;
    bool m_drawing = false;
};
