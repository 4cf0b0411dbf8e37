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

    // Shows the log's name and content (read in the system code page) and the reason
    // (hidden when empty).
    void Load(const std::string &logPath, const QString &reason);

    QLabel *Label1 = nullptr;
    QLabel *lb_reason = nullptr;
    QLineEdit *Edit_file = nullptr;
    QPlainTextEdit *Memo_log = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace pressel
