/*
 * Builds the inspector's font editor: an embedded Qt font chooser without its own buttons, a
 * colour box and OK/Cancel, all filled from a TFontValues. The constructor maps the style bits
 * onto a QFont and makes sure the start colour is in the box. Values() copies the start values and
 * overwrites only name, size, style and colour from the widgets, so every other field keeps what
 * it started with.
 */
#include "inspector/FontEditDialog.h"

#include "canvas/Canvas.h"
#include "inspector/PropertyText.h"
#include "common/DocText.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QVBoxLayout>

namespace pressel {

namespace {
// The colours the font dialog offers, as the system's font dialog does.
constexpr TColor kBasicColors[] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                   0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                   0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// The swatch is 16 by 12 pixels. ColorToRGB's result is unpacked with red in the low byte, green
// in the next and blue in the third.
QIcon Swatch(TColor c) {
    const TColor rgb = ColorToRGB(c);
    QPixmap p(16, 12);
    p.fill(QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
    return QIcon(p);
}
} // namespace

TFontEditDialog::TFontEditDialog(const TFontValues &start, QWidget *parent)
    : QDialog(parent), start_(start) {
    setObjectName(QStringLiteral("FontDialog"));
    setWindowTitle(QStringLiteral("Font"));
    auto *layout = new QVBoxLayout(this);
    chooser_ = new QFontDialog(this);
    // Qt::Widget turns the chooser into a child widget laid out inside this dialog instead of a
    // window of its own.
    chooser_->setWindowFlags(Qt::Widget);
    chooser_->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    QFont f(DocText(start.Name));
    // A size of zero or less falls back to 8 points.
    f.setPointSize(start.Size > 0 ? start.Size : 8);
    // Style is a bit set: 1 bold, 2 italic, 4 underline, 8 strike-out. Values() packs the same
    // bits back.
    f.setBold(start.Style & 1);
    f.setItalic(start.Style & 2);
    f.setUnderline(start.Style & 4);
    f.setStrikeOut(start.Style & 8);
    chooser_->setCurrentFont(f);
    layout->addWidget(chooser_);
    auto *form = new QFormLayout;
    colors_ = new QComboBox(this);
    colors_->setObjectName(QStringLiteral("Color"));
    bool found = false;
    for (TColor c : kBasicColors) {
        colors_->addItem(Swatch(c), QString::fromStdString(ColorToText(c)), QVariant(c));
        found = found || c == start.Color;
    }
    // A start colour outside the basic list is appended as an extra entry. That way findData below
    // always finds it and the current index never becomes -1.
    if (!found)
        colors_->addItem(Swatch(start.Color), QString::fromStdString(ColorToText(start.Color)),
                         QVariant(start.Color));
    colors_->setCurrentIndex(colors_->findData(QVariant(start.Color)));
    form->addRow(QStringLiteral("Color:"), colors_);
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

TFontValues TFontEditDialog::Values() const {
    const QFont f = chooser_->currentFont();
    TFontValues v = start_;
    v.Name = DocString(f.family());
    // pointSize() is -1 for a font sized in pixels, and in that case the start size is kept.
    v.Size = f.pointSize() > 0 ? f.pointSize() : start_.Size;
    v.Style = (f.bold() ? 1 : 0) | (f.italic() ? 2 : 0) | (f.underline() ? 4 : 0) |
              (f.strikeOut() ? 8 : 0);
    v.Color = colors_->currentData().toInt();
    return v;
}

} // namespace pressel
