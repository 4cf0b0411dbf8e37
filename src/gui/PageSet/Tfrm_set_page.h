// The page setup window: paper type, custom size in millimetres and orientation of the
// designer's current page.
#pragma once
#include "PageSet/PageSetup.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace pressel {

class Tfrm_set_page : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_set_page(QWidget *parent = nullptr);

    // Loads the page's values; OK later applies the window's values to it.
    void Load(TKPPage *page);
    const TPageSetup &Setup() const { return setup_; }

    QComboBox *cb_page_type = nullptr;
    QSpinBox *SpinEdit_height = nullptr;
    QSpinBox *SpinEdit_width = nullptr;
    QCheckBox *cb_resize_paper = nullptr;
    QGroupBox *RadioGroup_orientation = nullptr;
    QRadioButton *Orientation[2] = {};
    QLabel *Panel_example = nullptr;

    void accept() override;

private:
    void FromSetup();
    void PaperChanged(int index);
    void OrientationClicked();

    TPageSetup setup_;
    TKPPage *page_ = nullptr;
    bool loading_ = false;
};

} // namespace pressel
