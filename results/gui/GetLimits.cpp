/*
 * Builds the module-ranking limits dialog from three masked edits, each realigned by TMRMaskEdit
 * when it loses focus and again when OK is pressed. The texts taken with OK are kept in a
 * function-local static list and put back into the next dialog's edits, so the last accepted
 * limits are offered again. Execute places the dialog under a button. It either runs the dialog
 * modally or, when nobody can be asked, lets OnBeforeShow act and otherwise presses OK itself.
 */
#include "GetLimits.h"

#include "DialogService.h"
#include "Reporting.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The limits last taken with OK: they stay for the program run, also when
// the shell that asked them is gone.
QStringList &keptTexts()
{
    static QStringList texts;
    return texts;
}

} // namespace

TMRMaskEdit::TMRMaskEdit(QWidget *parent) : QLineEdit(parent) {}

// Works on the display text, where untyped mask positions show as blanks. Without a dot, every
// digit goes to the right end: "0 1000 " gives digits "01000" and becomes "  01000". With a dot,
// the text from the first to the last dot is kept as is: "0. 5 " gives "0" + "." + "5  ", that is
// "0.5  ". Each part keeps its length, so the result is as long as the input.
QString TMRMaskEdit::Realign(const QString &text)
{
    const auto digitsOf = [](QStringView part) {
        QString digits;
        for (QChar c : part)
            if (c.isDigit())
                digits += c;
        return digits;
    };
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return digitsOf(text).rightJustified(text.size(), QLatin1Char(' '));
    const qsizetype lastDot = text.lastIndexOf(QLatin1Char('.'));
    const QStringView whole = QStringView(text).left(dot);
    const QStringView decimals = QStringView(text).mid(lastDot + 1);
    return digitsOf(whole).rightJustified(whole.size(), QLatin1Char(' ')) + text.mid(dot, lastDot - dot + 1)
           + digitsOf(decimals).leftJustified(decimals.size(), QLatin1Char(' '));
}

void TMRMaskEdit::ValidateEdit()
{
    const QString aligned = Realign(displayText());
    if (aligned != displayText())
        setText(aligned);
    // The edit is marked modified even when realigning changed nothing.
    setModified(true);
}

// Realigning on focus loss tidies a half-typed value before another control takes over.
void TMRMaskEdit::focusOutEvent(QFocusEvent *event)
{
    ValidateEdit();
    QLineEdit::focusOutEvent(event);
}

TfrmGetLimits::TfrmGetLimits(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGetLimits"));
    setWindowTitle(QStringLiteral("Enter limits for module ranking"));
    const auto edit = [this](const char *name, const QString &mask, const QString &text) {
        auto *e = new TMRMaskEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setInputMask(mask);
        e->setText(text);
        return e;
    };
    // "0" in a mask is an optional digit; the blank stands for a digit not typed.
    MRMaskEditStmtNumberLimit = edit("MRMaskEditStmtNumberLimit", QStringLiteral("0000000; "), QStringLiteral("0001000"));
    MRMaskEditComplexityLimit = edit("MRMaskEditComplexityLimit", QStringLiteral("\\0.000; "), QStringLiteral("0.7  "));
    MRMaskEditQualityLimit = edit("MRMaskEditQualityLimit", QStringLiteral("\\0.000; "), QStringLiteral("0.5  "));
    const auto label = [this](const char *name, const QString &caption, QWidget *buddy) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(QLatin1String(name));
        l->setBuddy(buddy);
        return l;
    };
    LabelStmtNumberLimit = label("LabelStmtNumberLimit", QStringLiteral("Statement number limit"), MRMaskEditStmtNumberLimit);
    LabelComplexityLimit = label("LabelComplexityLimit", QStringLiteral("Complexity limit"), MRMaskEditComplexityLimit);
    LabelQualityLimit = label("LabelQualityLimit", QStringLiteral("Quality limit"), MRMaskEditQualityLimit);
    auto *form = new QFormLayout;
    form->addRow(LabelStmtNumberLimit, MRMaskEditStmtNumberLimit);
    form->addRow(LabelComplexityLimit, MRMaskEditComplexityLimit);
    form->addRow(LabelQualityLimit, MRMaskEditQualityLimit);
    auto *buttons = new QDialogButtonBox(this);
    ButtonOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setDefault(true);
    ButtonCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    const QList<TMRMaskEdit *> edits{MRMaskEditStmtNumberLimit, MRMaskEditComplexityLimit, MRMaskEditQualityLimit};
    // Kept texts are restored only when there is one for each edit. Before the first OK the list
    // is empty and the defaults above stay.
    if (keptTexts().size() == edits.size())
        for (int i = 0; i < edits.size(); ++i)
            edits[i]->setText(keptTexts()[i]);
    // The edit being typed in is validated before the dialog closes.
    connect(buttons, &QDialogButtonBox::accepted, this, [this, edits] {
        // Cancel never reaches this lambda, so the kept texts change only on OK.
        keptTexts().clear();
        for (TMRMaskEdit *e : edits) {
            e->ValidateEdit();
            keptTexts() << e->displayText();
        }
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

TModuleRankingLimits TfrmGetLimits::Limits() const
{
    return TModuleRankingLimits::FromTexts(MRMaskEditStmtNumberLimit->displayText(),
                                           MRMaskEditComplexityLimit->displayText(),
                                           MRMaskEditQualityLimit->displayText());
}

// adjustSize comes first so that frameGeometry holds the dialog's final width. Example: a parent
// right edge at x 800, a button left edge at 700 and a dialog 200 wide would end at 900. The
// dialog is then moved to end at the button's right edge instead.
void TfrmGetLimits::PlaceBelow(QWidget *button)
{
    if (!button)
        return;
    adjustSize();
    const QPoint bottomLeft = button->mapToGlobal(QPoint(0, button->height()));
    int left = bottomLeft.x();
    if (QWidget *parent = button->parentWidget()) {
        const int parentRight = parent->mapToGlobal(QPoint(parent->width(), 0)).x();
        if (left + frameGeometry().width() > parentRight)
            left = button->mapToGlobal(QPoint(button->width(), 0)).x() - frameGeometry().width();
    }
    move(left, bottomLeft.y());
}

bool TfrmGetLimits::Execute(QWidget *button)
{
    PlaceBelow(button);
    if (Dialogs::canAsk())
        return exec() == QDialog::Accepted;
    // Nobody to ask: a scripted user may act, else OK is pressed.
    setResult(-1);
    // -1 matches neither Accepted nor Rejected. After OnBeforeShow it tells whether the hook
    // already pressed a button; only if not is OK pressed below.
    if (OnBeforeShow)
        OnBeforeShow(*this);
    // The shown limits are printed before OK is clicked. The click runs the same accepted handler
    // a user's OK would, so the texts are kept as well.
    if (result() == -1) {
        Unasked::Print(QStringLiteral("%1: statement number limit %2, complexity limit %3, quality limit %4 [OK]")
                           .arg(windowTitle(), MRMaskEditStmtNumberLimit->displayText(),
                                MRMaskEditComplexityLimit->displayText(), MRMaskEditQualityLimit->displayText()));
        ButtonOK->click();
    }
    return result() == QDialog::Accepted;
}
