/*
 * Builds a dialog that shows the failure log of a batch print run and, when given, its reasons
 * file. Load fills the widgets: the log is decoded with DocText, the reasons as UTF-8, and each
 * file is read only up to kMaxShown bytes by the shared FileStart helper. The stop reason and the
 * reasons widgets hide when their text or file is missing. The dialog maximises itself each time
 * it is shown.
 */
#include "split/Tfrm_print_fail.h"

#include "common/DocText.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <functional>

namespace pressel {

Tfrm_print_fail::Tfrm_print_fail(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_print_fail"));
    setWindowTitle(QStringLiteral("打印失败记录"));
    auto *layout = new QVBoxLayout(this);
    lb_reason = new QLabel(this);
    lb_reason->setObjectName(QStringLiteral("lb_reason"));
    lb_reason->setWordWrap(true);
    lb_reason->setStyleSheet(QStringLiteral("color: #b00000"));
    lb_reason->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Stays hidden until Load gets a non-empty reason.
    lb_reason->hide();
    layout->addWidget(lb_reason);
    Label1 = new QLabel(
        QStringLiteral("以下列出了打印过程中发现不符合拆分格式的记录，稍后可打开下面文件检查："),
        this);
    layout->addWidget(Label1);
    Edit_file = new QLineEdit(this);
    Edit_file->setObjectName(QStringLiteral("Edit_file"));
    Edit_file->setReadOnly(true);
    layout->addWidget(Edit_file);
    Memo_log = new QPlainTextEdit(this);
    Memo_log->setObjectName(QStringLiteral("Memo_log"));
    Memo_log->setReadOnly(true);
    Memo_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Stretch 2 against 1 for the reasons gives the log twice the spare height.
    layout->addWidget(Memo_log, 2);
    lb_reasons = new QLabel(this);
    lb_reasons->setObjectName(QStringLiteral("lb_reasons"));
    lb_reasons->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lb_reasons);
    Memo_reasons = new QPlainTextEdit(this);
    Memo_reasons->setObjectName(QStringLiteral("Memo_reasons"));
    Memo_reasons->setReadOnly(true);
    Memo_reasons->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(Memo_reasons, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

namespace {

// The start of a file; a text that decodes bytes into what is shown.
QString FileStart(const std::string &path, const std::function<QString(std::string_view)> &decode) {
    // A file that cannot be opened yields the error text in place of the content, so the memo
    // shows why.
    QFile file(FileNameText(path));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("无法打开文件: ") + file.errorString();
    // Reads at most kMaxShown bytes: 4 << 20 is 4194304.
    const QByteArray bytes = file.read(Tfrm_print_fail::kMaxShown);
    QString text = decode(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    // atEnd is false when bytes remain past the cut, and only then is the note about a long file
    // added.
    if (!file.atEnd())
        text += QStringLiteral("\n……(文件太长，只显示了开头部分)");
    return text;
}

} // namespace

void Tfrm_print_fail::Load(const std::string &logPath, const std::string &reasonsPath,
                           const QString &reason) {
    lb_reason->setText(reason);
    // An empty reason hides the label, so a run that did not stop on a page shows no red line.
    lb_reason->setVisible(!reason.isEmpty());
    Edit_file->setText(FileNameText(logPath));
    Memo_log->setPlainText(FileStart(logPath, [](std::string_view s) { return DocText(s); }));
    // The reasons are UTF-8 text, whatever the code page of the data.
    const bool reasons = !reasonsPath.empty();
    lb_reasons->setVisible(reasons);
    Memo_reasons->setVisible(reasons);
    // The text is set even with an empty path; the label is then hidden by the line above.
    lb_reasons->setText(QStringLiteral("失败原因 (记录号和原因): ") + FileNameText(reasonsPath));
    Memo_reasons->setPlainText(reasons
                                   ? FileStart(reasonsPath,
                                               [](std::string_view s) {
                                                   return QString::fromUtf8(
                                                       s.data(), static_cast<qsizetype>(s.size()));
                                               })
                                   : QString());
}

void Tfrm_print_fail::showEvent(QShowEvent *event) {
    // The maximised flag is added at every showing, after the user may have restored the window.
    setWindowState(windowState() | Qt::WindowMaximized);
    QDialog::showEvent(event);
}

} // namespace pressel
