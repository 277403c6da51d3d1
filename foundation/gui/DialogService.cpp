/*
 * Supplies the dialog service behind Dialogs::service(): a desktop implementation built on
 * QMessageBox, QFileDialog and QFontDialog, which an installed service replaces. Each desktop
 * dialog first calls canAsk(); when nobody can answer, it prints a description through Unasked and
 * returns the default answer or an empty, cancelled result without showing anything. Message boxes
 * translate between the mb button bits and Qt's standard buttons in both directions through
 * kButtons.
 */
#include "DialogService.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace {

IDialogService *g_installed = nullptr;

struct TButtonInfo
{
    int button;
    QMessageBox::StandardButton standard;
};

// The table is walked to build the box's buttons, to pick its default and to map the pressed
// button back, so each answer a box can give needs a row here; mbAll is shown as YesToAll
// relabelled.
const TButtonInfo kButtons[] = {
    {mbYes, QMessageBox::Yes},        {mbNo, QMessageBox::No},
    {mbOK, QMessageBox::Ok},           {mbCancel, QMessageBox::Cancel},
    {mbAbort, QMessageBox::Abort},  {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore}, {mbAll, QMessageBox::YesToAll},
};

int normalisedButtons(int buttons)
{
    // A request with no buttons still gets an OK button, so the box always has an answer to give.
    return buttons == mbNone ? int(mbOK) : buttons;
}

QWidget *dialogParent(QWidget *parent)
{
    // With no parent given, the application's active window becomes the parent, and there may be
    // none.
    return parent ? parent : QApplication::activeWindow();
}

QString caption()
{
    return QGuiApplication::applicationDisplayName();
}

// The desktop implementation; asks nobody when nobody can answer.
class TDesktopDialogs final : public IDialogService
{
public:
    int messageBox(TMsgDlgType type, const QString &text, int buttons, int defaultButton, QWidget *parent) override
    {
        buttons = normalisedButtons(buttons);
        // Computed before the canAsk test because it is both the unasked answer and the box's
        // default button.
        const int fallback = Dialogs::defaultAnswer(buttons, defaultButton);
        if (!Dialogs::canAsk()) {
            Unasked::Print(Unasked::MessageText(type, text, buttons, fallback));
            return fallback;
        }
        QMessageBox box(dialogParent(parent));
        box.setWindowTitle(caption());
        box.setText(text);
        switch (type) {
        case TMsgDlgType::Warning: box.setIcon(QMessageBox::Warning); break;
        case TMsgDlgType::Error: box.setIcon(QMessageBox::Critical); break;
        case TMsgDlgType::Information: box.setIcon(QMessageBox::Information); break;
        case TMsgDlgType::Confirmation: box.setIcon(QMessageBox::Question); break;
        }
        QMessageBox::StandardButtons standard;
        for (const auto &info : kButtons)
            if (buttons & info.button)
                standard |= info.standard;
        box.setStandardButtons(standard);
        if (QAbstractButton *all = box.button(QMessageBox::YesToAll))
            all->setText(QObject::tr("&All"));
        for (const auto &info : kButtons)
            if (info.button == fallback)
                box.setDefaultButton(info.standard);
        box.exec();
        const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
        // Only a button that was requested maps back to its mb bit.
        for (const auto &info : kButtons)
            if (info.standard == pressed && (buttons & info.button))
                return info.button;
        // Closed without a button: take the cancelling answer when offered.
        if (buttons & mbCancel)
            return mbCancel;
        if (buttons & mbNo)
            return mbNo;
        return fallback;
    }

    QString openFileName(const TFileDialogRequest &request, QWidget *parent) override
    {
        const QStringList names = runFileDialog(request, parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
        return names.isEmpty() ? QString() : names.first();
    }

    QStringList openFileNames(const TFileDialogRequest &request, QWidget *parent) override
    {
        return runFileDialog(request, parent, QFileDialog::AcceptOpen, QFileDialog::ExistingFiles);
    }

    QString saveFileName(const TFileDialogRequest &request, QWidget *parent) override
    {
        const QStringList names = runFileDialog(request, parent, QFileDialog::AcceptSave, QFileDialog::AnyFile);
        return names.isEmpty() ? QString() : names.first();
    }

    QString existingDirectory(const QString &caption, const QString &folder, QWidget *parent) override
    {
        if (!Dialogs::canAsk()) {
            Unasked::Print(Unasked::DirectoryText(caption, folder));
            return QString();
        }
        return QFileDialog::getExistingDirectory(dialogParent(parent), caption, folder);
    }

    bool chooseFont(QFont &font, QWidget *parent, const TFontApply &apply) override
    {
        if (!Dialogs::canAsk()) {
            Unasked::Print(QStringLiteral("Font dialog not shown (font %1): cancelled").arg(font.toString()));
            return false;
        }
        // The font is written back only when the dialog is accepted and is left unchanged on
        // cancel.
        const std::unique_ptr<QFontDialog> dialog = Dialogs::makeFontDialog(font, dialogParent(parent), apply);
        if (dialog->exec() != QDialog::Accepted)
            return false;
        font = dialog->selectedFont();
        return true;
    }

private:
    static QStringList runFileDialog(const TFileDialogRequest &request, QWidget *parent,
                                     QFileDialog::AcceptMode acceptMode, QFileDialog::FileMode fileMode)
    {
        if (!Dialogs::canAsk()) {
            Unasked::Print(Unasked::FileText(acceptMode == QFileDialog::AcceptSave, request));
            return {};
        }
        QFileDialog dialog(dialogParent(parent), request.caption, request.initialPath(), request.filter);
        dialog.setAcceptMode(acceptMode);
        dialog.setFileMode(fileMode);
        QString suffix = request.defaultExtension;
        // Leading dots are stripped, so ".txt" and "..txt" both become the suffix "txt", and an
        // extension made only of dots sets none.
        while (suffix.startsWith(QLatin1Char('.')))
            suffix.remove(0, 1);
        if (!suffix.isEmpty())
            dialog.setDefaultSuffix(suffix);
        if (!request.acceptLabel.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
        if (!request.rejectLabel.isEmpty())
            dialog.setLabelText(QFileDialog::Reject, request.rejectLabel);
        // filterIndex counts from 1: with filters "Text (*.txt)" and "All (*)", index 2 selects
        // "All (*)", while 0 or an index past the end keeps the dialog's own choice.
        if (const QStringList filters = dialog.nameFilters(); request.filterIndex > 0 && request.filterIndex <= filters.size())
            dialog.selectNameFilter(filters.at(request.filterIndex - 1));
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles();
    }
};

TDesktopDialogs &desktopDialogs()
{
    static TDesktopDialogs instance;
    return instance;
}

} // namespace

namespace Dialogs {

IDialogService &service()
{
    return g_installed ? *g_installed : desktopDialogs();
}

void setService(IDialogService *service)
{
    // The service is held as a raw pointer and never deleted here; nullptr brings the desktop
    // implementation back.
    g_installed = service;
}

IDialogService *installedService()
{
    return g_installed;
}

void setAutoRun(bool on)
{
    Unasked::SetAutoRun(on);
}

bool autoRun()
{
    return Unasked::AutoRun();
}

bool canAsk()
{
    // True unless Unasked reports that nobody can be asked; every desktop dialog checks this
    // before showing anything.
    return !Unasked::NobodyToAsk();
}

std::unique_ptr<QFontDialog> makeFontDialog(const QFont &font, QWidget *parent, const TFontApply &apply)
{
    auto dialog = std::make_unique<QFontDialog>(font, parent);
    // The platform's own font dialogs take no extra button.
    dialog->setOption(QFontDialog::DontUseNativeDialog);
    if (apply) {
        // The Apply button goes into the dialog's own button box; when none is found, the dialog
        // is returned without it.
        if (auto *box = dialog->findChild<QDialogButtonBox *>()) {
            QPushButton *button = box->addButton(QDialogButtonBox::Apply);
            QFontDialog *shown = dialog.get();
            // The dialog is the connection's context, so the connection ends when the dialog is
            // destroyed; apply receives the font currently shown, not an accepted one.
            QObject::connect(button, &QPushButton::clicked, shown, [shown, apply] { apply(shown->currentFont()); });
        }
    }
    return dialog;
}

int message(TMsgDlgType type, const QString &text, int buttons, int defaultButton, QWidget *parent)
{
    return service().messageBox(type, text, buttons, defaultButton, parent);
}

} // namespace Dialogs
