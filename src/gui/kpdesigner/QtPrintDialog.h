// The print dialog of the print pipeline over Qt's: the page range, then the printer (or
// a PDF file) the user chose becomes the installed printer backend.
#pragma once

class QWidget;

namespace pressel {

void InstallQtPrintDialog(QWidget *parent);

// Printing without a dialog goes to the current printer: the one last chosen in the print
// dialog, else (when no backend is installed yet) the system's default print queue.
void EnsureCurrentPrinter();

} // namespace pressel
