// The print dialog of the print pipeline over Qt's: the page range, then the printer (or
// a PDF file) the user chose becomes the installed printer backend.
#pragma once

class QWidget;

namespace pressel {

void InstallQtPrintDialog(QWidget *parent);

} // namespace pressel
