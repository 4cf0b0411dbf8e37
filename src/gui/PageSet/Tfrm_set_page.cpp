/*
 * Builds the page setup dialog and keeps a TPageSetup between the page and the widgets. Load has
 * the setup read the page, and FromSetup copies the setup into the widgets. When another paper is
 * picked, PaperChanged hands the widget values to the setup; accept writes them back and applies
 * them to the page. The loading_ flag stops FromSetup's own combo change from re-entering
 * PaperChanged.
 */
#include "PageSet/Tfrm_set_page.h"

#include "common/DocText.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace pressel {

Tfrm_set_page::Tfrm_set_page(QWidget *parent) : QDialog(parent), setup_(PaperTable()) {
    setObjectName(QStringLiteral("frm_set_page"));
    setWindowTitle(QStringLiteral("页面设置"));
    auto *outer = new QVBoxLayout(this);
    auto *tabs = new QTabWidget(this);
    auto *tab = new QWidget(tabs);
    tabs->addTab(tab, QStringLiteral("纸型"));
    outer->addWidget(tabs);
    auto *tabLayout = new QHBoxLayout(tab);

    auto *paperBox = new QGroupBox(QStringLiteral("纸型"), tab);
    auto *form = new QFormLayout(paperBox);
    cb_page_type = new QComboBox(paperBox);
    cb_page_type->setObjectName(QStringLiteral("cb_page_type"));
    // The combo lists papers in the paper table's order, so FromSetup can select a paper by its
    // table index.
    for (const std::string &name : PaperTable().PaperNames())
        cb_page_type->addItem(DocText(name));
    form->addRow(cb_page_type);
    SpinEdit_height = new QSpinBox(paperBox);
    SpinEdit_height->setObjectName(QStringLiteral("SpinEdit_height"));
    SpinEdit_width = new QSpinBox(paperBox);
    SpinEdit_width->setObjectName(QStringLiteral("SpinEdit_width"));
    // Both sizes are whole millimetres from 10 to 1000; the defaults of 297 by 210 stand until
    // Load replaces them.
    for (QSpinBox *s : {SpinEdit_height, SpinEdit_width})
        s->setRange(10, 1000);
    SpinEdit_height->setValue(297);
    SpinEdit_width->setValue(210);
    form->addRow(QStringLiteral("高度(毫米)"), SpinEdit_height);
    form->addRow(QStringLiteral("宽度(毫米)"), SpinEdit_width);
    cb_resize_paper = new QCheckBox(QStringLiteral("匹配标准纸张"), paperBox);
    cb_resize_paper->setObjectName(QStringLiteral("cb_resize_paper"));
    cb_resize_paper->setChecked(true);
    form->addRow(cb_resize_paper);
    tabLayout->addWidget(paperBox);

    RadioGroup_orientation = new QGroupBox(QStringLiteral("方向"), tab);
    RadioGroup_orientation->setObjectName(QStringLiteral("RadioGroup_orientation"));
    // The group has no layout and a fixed size, so the radio buttons and the example label are
    // placed at absolute coordinates inside it.
    RadioGroup_orientation->setFixedSize(160, 120);
    auto *group = new QButtonGroup(this);
    Orientation[0] = new QRadioButton(QStringLiteral("纵向"), RadioGroup_orientation);
    Orientation[1] = new QRadioButton(QStringLiteral("横向"), RadioGroup_orientation);
    Orientation[0]->move(10, 20);
    Orientation[1]->move(10, 45);
    group->addButton(Orientation[0], 0);
    group->addButton(Orientation[1], 1);
    Orientation[0]->setChecked(true);
    Panel_example = new QLabel(QStringLiteral("A"), RadioGroup_orientation);
    Panel_example->setObjectName(QStringLiteral("Panel_example"));
    Panel_example->setAlignment(Qt::AlignCenter);
    Panel_example->setStyleSheet(QStringLiteral(
        "background: white; border: 1px solid black; font-weight: bold; font-size: 20px;"));
    tabLayout->addWidget(RadioGroup_orientation);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)
        ->setObjectName(QStringLiteral("OkButton"));
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelButton"));
    outer->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(cb_page_type, &QComboBox::currentIndexChanged, this, &Tfrm_set_page::PaperChanged);
    // Clicks and toggles both redraw the example, so it follows the buttons whether the user or
    // FromSetup changes them.
    connect(group, &QButtonGroup::idClicked, this, [this](int) { OrientationClicked(); });
    connect(group, &QButtonGroup::idToggled, this, [this](int, bool) { OrientationClicked(); });
    OrientationClicked();
    setFixedSize(sizeHint());
}

void Tfrm_set_page::Load(TKPPage *page) {
    page_ = page;
    // MatchStandard is taken from the check box before Show reads the page into the setup.
    setup_.MatchStandard = cb_resize_paper->isChecked();
    setup_.Show(*page);
    FromSetup();
}

void Tfrm_set_page::FromSetup() {
    loading_ = true;
    cb_page_type->setCurrentIndex(PaperTable().PaperIndex(setup_.Paper));
    SpinEdit_height->setValue(setup_.HeightMm);
    SpinEdit_width->setValue(setup_.WidthMm);
    // Any orientation value other than 1 is shown as portrait.
    Orientation[setup_.Orientation == 1 ? 1 : 0]->setChecked(true);
    // The group is disabled, not hidden, when the setup says orientation cannot be chosen.
    RadioGroup_orientation->setEnabled(setup_.OrientationEnabled);
    loading_ = false;
    // Called after loading_ is cleared, so the example matches the orientation just set even when
    // no toggle signal fired.
    OrientationClicked();
}

void Tfrm_set_page::PaperChanged(int index) {
    if (loading_)
        return;
    // The current sizes and orientation go into the setup first, so its PaperChanged starts from
    // what the window shows rather than from what was loaded; FromSetup then shows the result.
    setup_.HeightMm = SpinEdit_height->value();
    setup_.WidthMm = SpinEdit_width->value();
    setup_.Orientation = Orientation[1]->isChecked() ? 1 : 0;
    setup_.PaperChanged(index);
    FromSetup();
}

void Tfrm_set_page::OrientationClicked() {
    // Both rectangles are centred on (119, 41) in the group: portrait is 42 wide by 58 high from
    // (98, 12), and landscape is 58 by 42 from (90, 20).
    if (Orientation[1]->isChecked())
        Panel_example->setGeometry(90, 20, 58, 42);
    else
        Panel_example->setGeometry(98, 12, 42, 58);
}

void Tfrm_set_page::accept() {
    // With no page loaded, OK only closes the dialog and applies nothing.
    if (page_) {
        setup_.HeightMm = SpinEdit_height->value();
        setup_.WidthMm = SpinEdit_width->value();
        setup_.MatchStandard = cb_resize_paper->isChecked();
        setup_.Orientation = Orientation[1]->isChecked() ? 1 : 0;
        setup_.Apply(*page_);
    }
    QDialog::accept();
}

} // namespace pressel
