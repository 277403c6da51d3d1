#pragma once
// A requirement listing: its text, and a lookup of the objects it names
// that brings an object's line into view.

#include "SpecsListing.h"
#include "ViewerBaseFrame.h"

#include <QList>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class TFrameSpecsGer : public TFrameViewerBase
{
    Q_OBJECT
public:
    explicit TFrameSpecsGer(QWidget *parent = nullptr);

    QWidget *PanelControls;
    QLabel *LabelGoTo;
    QComboBox *IncComboLookup;
    QPushButton *BitBtnPrint;
    QPushButton *BitBtnClose;
    QPlainTextEdit *RichEditSourceView;

    void LoadFile(const QString &fileName) override;
    void SetViewerFont(const QFont &font) override;
    void PrintContent() override;
    QWidget *TextView() const override;

    QDateTime LoadTime() const { return m_loadTime; }
    const QList<SpecsGer::TObjectEntry> &Objects() const { return m_objects; }
    // Narrows the lookup to the entries the text leaves (a leading "*"
    // searches within them).
    void NarrowLookup(const QString &typed);
    // Goes to the object's line: characters 5 to 10 selected and red.
    void GoToObject(int line);
    // The red range as (block number, column, length); block -1 for none.
    QList<int> RedMark() const { return m_red; }

private:
    QList<SpecsGer::TObjectEntry> m_objects;
    QDateTime m_loadTime;
    QList<int> m_red{-1, 0, 0};
};
