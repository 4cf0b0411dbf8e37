// The print failure window: the failure log of the run that just ended, its file name and
// content, and why the run stopped when a page could not be printed.
#pragma once
#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace pressel {

class Tfrm_print_fail : public QDialog {
    Q_OBJECT
public:
    // The content shown is cut off after this many bytes of the log.
    static constexpr qint64 kMaxShown = 4 << 20;

    explicit Tfrm_print_fail(QWidget *parent = nullptr);

    // Shows the log's name and content (read in the system code page), the reasons file
    // beside it with why each group failed (hidden when there is none) and the reason the
    // run stopped (hidden when empty).
    void Load(const std::string &logPath, const std::string &reasonsPath, const QString &reason);

    QLabel *Label1 = nullptr;
    QLabel *lb_reason = nullptr;
    QLineEdit *Edit_file = nullptr;
    QPlainTextEdit *Memo_log = nullptr;
    QLabel *lb_reasons = nullptr;
    QPlainTextEdit *Memo_reasons = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace pressel
