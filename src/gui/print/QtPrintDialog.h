// The print dialog of the print pipeline over Qt's: the page range, then the printer (or
// a PDF file) the user chose becomes the installed printer backend.
#pragma once

class QLabel;
class QPrintDialog;
class QString;
class QWidget;

namespace pressel {

void InstallQtPrintDialog(QWidget *parent);

// Printing without a dialog goes to the current printer: the one last chosen in the print
// dialog, else (when no backend is installed yet) the system's default print queue.
void EnsureCurrentPrinter();

// Whether the pages print their backgrounds (the scan of the pre-printed form), and where
// that is switched: the note of the print dialogs and the batch window.
QString BackgroundNote(bool printBackground);
// Shows that note in the print dialog, under the calibration (a label "Label_background").
QLabel *AddBackgroundNote(QPrintDialog &dialog, bool printBackground);

} // namespace pressel
