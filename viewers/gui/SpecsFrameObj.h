#pragma once
// A module specification of an object-oriented source: the sections by
// program, the references, interfaces, methods, attributes and test cases
// below them, and the source beside it with the referenced call marked.

#include "SpecsFrame.h"

#include <QTextEdit>

class TFrameSpecsObj : public TFrameSpecsBase
{
    Q_OBJECT
public:
    explicit TFrameSpecsObj(QWidget *parent = nullptr);

    void LoadFile(const QString &fileName) override;
    const TSpecsObjListing &Listing() const { return m_listing; }

    // The source marks: the reference's group line green, the referenced
    // name red. Each as (block number, column, length).
    struct TMark
    {
        int Line = -1;
        int Column = 0;
        int Length = 0;
    };
    TMark GreenMark() const { return m_green; }
    TMark RedMark() const { return m_red; }

protected:
    int programOf(int descriptor) const override;
    QString programName(int program) const override;
    void nodeChanged(const QModelIndex &index) override;

private:
    void showMarks();

    TSpecsObjListing m_listing;
    TMark m_green, m_red;
};
