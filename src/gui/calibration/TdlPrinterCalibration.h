// The printer calibration dialog (打印机校准): prints the calibration sheet on the chosen
// printer, takes where its crosshairs landed, shows the values that cancel the error and
// saves them for that printer. The decisions are TPrinterCalibrationModel's.
#pragma once
#include "QtPrinter.h"
#include "common/Prompts.h"
#include "kpdesigner/PrinterCalibration.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

namespace pressel {

class TPrinterBackend;

class TdlPrinterCalibration : public QDialog {
    Q_OBJECT
public:
    explicit TdlPrinterCalibration(QWidget *parent = nullptr);
    ~TdlPrinterCalibration() override;

    // Makes the printer a sheet is printed on (a CUPS queue by default; tests print into
    // a PDF file with the queue's calibration).
    using TPrinterFactory = std::function<std::unique_ptr<TPrinterBackend>(const std::string &)>;
    void SetPrinterFactory(TPrinterFactory factory) { factory_ = std::move(factory); }
    // Where the list of printers comes from (the CUPS spooler by default); the list is
    // read again whenever the dialog is shown.
    using TQueueLister = std::function<TPrintQueues()>;
    void SetQueueLister(TQueueLister lister);
    // The questions to the user; tests put their own answers here (not owned).
    void SetPrompts(TDesignerPrompts *prompts) { prompts_ = prompts ? prompts : &qtPrompts_; }
    // Chooses the printer (any queue name, also one not in the list).
    void SelectPrinter(const QString &queue);
    const TPrinterCalibrationModel &Model() const { return model_; }

    // Prints the sheet; the outcome is shown in the dialog.
    void PrintSheet();
    // Saves the values; for a name that is no print queue only when the user says so.
    void Save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ReadQueues();
    bool IsQueue(const QString &name) const;
    QString QueueProblemText() const;
    QDoubleSpinBox *Spin(const char *name, int decimals, double min, double max,
                         const QString &suffix);
    void QueueChanged();
    void MeasuredChanged();
    void ResultChanged();
    void ShowModel();
    void Status(const QString &text, bool error);

    TPrinterCalibrationModel model_;
    TPrinterFactory factory_;
    TQueueLister lister_;
    TPrintQueues queues_;
    TQtDesignerPrompts qtPrompts_;
    TDesignerPrompts *prompts_ = &qtPrompts_;
    QComboBox *printers_;
    QLabel *queueNote_;
    QComboBox *paper_;
    QLabel *saved_;
    QDoubleSpinBox *measured_[4];
    QDoubleSpinBox *result_[6];
    QLabel *status_;
    QPushButton *print_;
    QPushButton *save_;
    bool updating_ = false;
    bool problemShown_ = false;
};

// "偏移 X 1.5 毫米 ..." for the calibration of a queue, as the print dialogs show it; says
// when the queue has none or its file cannot be read.
QString CalibrationSummary(const std::string &queue);

} // namespace pressel
