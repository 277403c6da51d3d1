#pragma once
// The limits of module ranking, asked just before the ranking runs and kept
// for the program run: a small dialog placed below the command button that
// started it, with masked edits that line typed digits up by themselves.

#include "ModuleRanking.h"

#include <QDialog>
#include <QLineEdit>

#include <functional>

class QLabel;
class QPushButton;

// A masked edit whose validation first moves the typed digits into place:
// in a text with ".", the digits before it to the right end of the integer
// part and the digits after the last "." to the left end of the decimals;
// in a text without ".", every digit to the right end. Blanks fill the rest.
class TMRMaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TMRMaskEdit(QWidget *parent = nullptr);

    static QString Realign(const QString &text);
    // Realigns the text, validates it against the mask and marks the edit modified.
    void ValidateEdit();

protected:
    void focusOutEvent(QFocusEvent *event) override;
};

class TfrmGetLimits : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGetLimits(QWidget *parent = nullptr);

    TMRMaskEdit *MRMaskEditStmtNumberLimit, *MRMaskEditComplexityLimit, *MRMaskEditQualityLimit;
    QLabel *LabelStmtNumberLimit, *LabelComplexityLimit, *LabelQualityLimit;
    QPushButton *ButtonOK, *ButtonCancel;

    // The limits the edits hold; raises EConvertError for a text that is no number.
    TModuleRankingLimits Limits() const;
    // Directly below button, left edges aligned; right edges aligned when
    // that would run past the right edge of the button's parent.
    void PlaceBelow(QWidget *button);
    // Shows the dialog modally below button; true when left with OK. With
    // nobody to ask, the limits shown are taken as OK would take them.
    bool Execute(QWidget *button);
    // Runs in Execute once the dialog is placed, instead of the user when
    // nobody can be asked: it may type and press a button.
    std::function<void(TfrmGetLimits &)> OnBeforeShow;
};
