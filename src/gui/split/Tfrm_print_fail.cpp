#include "split/Tfrm_print_fail.h"

#include "kpdesigner/TfmKPDesigner.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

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
    layout->addWidget(Memo_log, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void Tfrm_print_fail::Load(const std::string &logPath, const QString &reason) {
    lb_reason->setText(reason);
    lb_reason->setVisible(!reason.isEmpty());
    Edit_file->setText(FileNameText(logPath));
    QFile file(FileNameText(logPath));
    QString text;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.read(kMaxShown);
        text = DocText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        if (!file.atEnd())
            text += QStringLiteral("\n……(文件太长，只显示了开头部分)");
    } else {
        text = QStringLiteral("无法打开文件: ") + file.errorString();
    }
    Memo_log->setPlainText(text);
}

void Tfrm_print_fail::showEvent(QShowEvent *event) {
    setWindowState(windowState() | Qt::WindowMaximized);
    QDialog::showEvent(event);
}

} // namespace pressel
