/*
 * Implements the prompt interface with Qt's standard message boxes, input dialogs and file
 * dialogs, and turns filter strings of the form name|patterns|name|patterns into Qt's filter list.
 * The Yes/No/Cancel boxes map the clicked button back to an Answer, where anything but Yes or No,
 * such as closing the box, counts as Cancel. The save dialog takes and gives a one-based filter
 * index.
 */
#include "common/Prompts.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace pressel {

// Reads name and pattern pairs; a trailing name without patterns is dropped. For example "Labels
// (*.lbl)|*.lbl;*.lb2" gives "Labels (*.lbl *.lb2)".
QStringList QtFilters(const QString &filter) {
    const QStringList parts = filter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        QString name = parts[i];
        // Qt reads the patterns from the last parentheses of the name: give it its own.
        int paren = name.lastIndexOf('(');
        // paren > 0 leaves a name that begins with a parenthesis whole.
        if (paren > 0)
            name = name.left(paren).trimmed();
        out << name + " (" + patterns + ")";
    }
    return out;
}

TDesignerPrompts::Answer TQtDesignerPrompts::Confirm(QWidget *parent, const QString &text) {
    auto b = QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                   QMessageBox::Yes);
    return b == QMessageBox::Yes ? Yes : (b == QMessageBox::No ? No : Cancel);
}

bool TQtDesignerPrompts::ConfirmYesNo(QWidget *parent, const QString &text) {
    return QMessageBox::question(parent, QStringLiteral("Confirm"), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

bool TQtDesignerPrompts::WarningYesNo(QWidget *parent, const QString &text) {
    return QMessageBox::warning(parent, QStringLiteral("Warning"), text,
                                QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

TDesignerPrompts::Answer TQtDesignerPrompts::WarningYesNoCancel(QWidget *parent,
                                                                const QString &text) {
    auto b = QMessageBox::warning(parent, QStringLiteral("Warning"), text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  QMessageBox::Yes);
    return b == QMessageBox::Yes ? Yes : (b == QMessageBox::No ? No : Cancel);
}

void TQtDesignerPrompts::Warning(QWidget *parent, const QString &text) {
    QMessageBox::warning(parent, QStringLiteral("Warning"), text);
}

void TQtDesignerPrompts::Error(QWidget *parent, const QString &text) {
    QMessageBox::critical(parent, QStringLiteral("Error"), text);
}

void TQtDesignerPrompts::Information(QWidget *parent, const QString &text) {
    QMessageBox::information(parent, QStringLiteral("Information"), text);
}

QString TQtDesignerPrompts::OpenFileName(QWidget *parent, const QString &title,
                                         const QString &filter) {
    return QFileDialog::getOpenFileName(parent, title, QString(), QtFilters(filter).join(";;"));
}

QString TQtDesignerPrompts::SaveFileName(QWidget *parent, const QString &title,
                                         const QString &filter, const QString &preset,
                                         int &filterIndex) {
    const QStringList filters = QtFilters(filter);
    // filterIndex 1 preselects the first filter; 0 or an index past the end gives an empty
    // selection, since value returns an empty string there.
    QString selected = filters.value(filterIndex - 1);
    QString name =
        QFileDialog::getSaveFileName(parent, title, preset, filters.join(";;"), &selected);
    // Written back only when a name was chosen; a selected filter not in the list gives −1 + 1 =
    // 0.
    if (!name.isEmpty())
        filterIndex = filters.indexOf(selected) + 1;
    return name;
}

bool TQtDesignerPrompts::InputText(QWidget *parent, const QString &title, const QString &prompt,
                                   QString &value) {
    bool ok = false;
    // Prefilled with the current value, which stays untouched when the dialog is cancelled.
    QString answer = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = answer;
    return ok;
}

bool TQtDesignerPrompts::InputPassword(QWidget *parent, const QString &title, const QString &prompt,
                                       QString &value) {
    bool ok = false;
    // Starts empty, so the old password is never shown in the field.
    QString answer =
        QInputDialog::getText(parent, title, prompt, QLineEdit::Password, QString(), &ok);
    if (ok)
        value = answer;
    return ok;
}

} // namespace pressel
