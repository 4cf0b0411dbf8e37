// The font editor of the inspector: Qt's font chooser with the sixteen basic colours of
// the text beside it. The character set is kept as the first object has it.
#pragma once
#include "inspector/InspectorRules.h"

#include <QDialog>

class QComboBox;
class QFontDialog;

namespace pressel {

class TFontEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFontEditDialog(const TFontValues &start, QWidget *parent = nullptr);
    QFontDialog *FontChooser() const { return chooser_; }
    QComboBox *ColorBox() const { return colors_; }
    // The font as chosen, in the document's terms.
    TFontValues Values() const;

private:
    TFontValues start_;
    QFontDialog *chooser_ = nullptr;
    QComboBox *colors_ = nullptr;
};

} // namespace pressel
