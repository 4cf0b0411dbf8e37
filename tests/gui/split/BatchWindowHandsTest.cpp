// The batch printing window as a person works it beside the designer: a stretch of the
// sample line selected with the keys and cut with the 按长度拆分 button, a run started and
// stopped with the toolbar's buttons, and the form saved through the designer's File menu.
#include "../kpdesigner/DesignerTestSupport.h"

#include "split/Tfrm_print_fail.h"
#include "split/Tfrm_split.h"
#include "text/CodePage.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

#include <cstdio>

using namespace pressel;
using namespace pressel::test;

namespace {

std::string Gbk(const char *utf8) {
    return CodePage("936").FromUtf8(utf8);
}

std::string Bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

std::string Shell(const std::string &command) {
    std::string out;
    if (FILE *p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

class BatchWindowHandsTest : public DesignerWindowTest {
protected:
    void SetUp() override {
        DesignerWindowTest::SetUp();
        CodePage::SetSystem("936");
        prompts.OnExec = [](QDialog *) { return QDialog::Rejected; };
    }
    QString WriteData(const std::string &bytes) {
        QFile f(Path("data.txt"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return f.fileName();
    }
    // The designer with a form of two named texts, and its batch window opened from the
    // File menu with the data file read.
    void Open(const std::string &data) {
        TKPEngine e;
        for (const char *name : {"Name", "Code"}) {
            TKPText *t = e.Pages(0)->AddText();
            t->SetShowName(name);
            t->SetText(Gbk(name[0] == 'N' ? "姓名" : "编号"));
            t->SetWidth(300);
            t->SetTop(name[0] == 'N' ? 20 : 60);
        }
        form = Path("slip.kpt");
        SaveFormFile(e, form.toStdString());
        designed = Bytes(form);
        designer = MakeWindow();
        designer->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(designer.get()));
        prompts.OpenNames.push_back(form);
        designer->Action("faOpen")->trigger();
        ClickMenuItem(designer.get(), QStringLiteral("文件(&F)"), designer->Action("faBatchPrint"));
        batch = designer->BatchWindow();
        ASSERT_TRUE(batch);
        ASSERT_TRUE(QTest::qWaitForWindowActive(batch));
        batch->Run().SetLogFolder(Path("logs").toStdString());
        prompts.OpenNames.push_back(WriteData(data));
        batch->Action("daOpenSource")->trigger();
    }
    void Join(int objectRow, int item) {
        batch->ListBox_kpo->setCurrentCell(objectRow, 0);
        batch->ListBox_data->setCurrentRow(item);
        batch->Action("oaJoin")->trigger();
    }
    void Press(const char *action) {
        auto *bar = batch->findChild<QToolBar *>(QStringLiteral("ToolBar_split"));
        QWidget *button = bar->widgetForAction(batch->Action(QString::fromLatin1(action)));
        ASSERT_TRUE(button && button->isEnabled()) << action;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Saved through the designer's File menu: the file is the form as designed.
    void SaveAndCompare() {
        ClickMenuItem(designer.get(), QStringLiteral("文件(&F)"), designer->Action("faSave"));
        const std::string saved = Bytes(form);
        std::string texts; // what differs, readable
        for (size_t at = saved.find("Text = "); at != std::string::npos;
             at = saved.find("Text = ", at + 1))
            texts += saved.substr(at, saved.find('\r', at) - at) + "; ";
        EXPECT_TRUE(saved == designed) << "saved with " << texts;
    }

    QString form;
    std::string designed;
    std::unique_ptr<TfmKPDesigner> designer;
    Tfrm_split *batch = nullptr;
};

const std::string kCrLf = "\r\n";

} // namespace

// The button takes the focus from the sample line when pressed; the stretch selected is
// what it cuts all the same, and stays selected.
TEST_F(BatchWindowHandsTest, TheSplitButtonCutsTheStretchSelectedInTheSampleLine) {
    Open(Gbk("张三001北京") + kCrLf + Gbk("李四002上海") + kCrLf);
    QLineEdit *ruler = batch->RichEdit_ruler;
    ASSERT_EQ(ruler->text(), QStringLiteral("张三001北京"));
    auto *button = batch->findChild<QPushButton *>(QStringLiteral("Button_setsplit"));
    ASSERT_TRUE(button && button->isVisible());

    // 张三 with the mouse and the keys: a click into the line, Home, Shift+Right twice.
    QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(ruler->width() / 2, ruler->height() / 2));
    ASSERT_TRUE(ruler->hasFocus());
    QTest::keyClick(ruler, Qt::Key_Home);
    QTest::keyClick(ruler, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(ruler, Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(ruler->selectedText(), QStringLiteral("张三"));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(ruler->selectedText(), QStringLiteral("张三")); // still marked
    // 001 by dragging the mouse across it, then the button again.
    auto xOf = [&](int index) {
        ruler->setCursorPosition(index);
        return ruler->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    };
    const int from = xOf(2), to = xOf(5);
    const int y = ruler->height() / 2;
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(from, y));
    QTest::mouseMove(ruler, QPoint((from + to) / 2, y));
    QTest::mouseMove(ruler, QPoint(to, y));
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(to, y));
    ASSERT_EQ(ruler->selectedText(), QStringLiteral("001"));
    QTest::mouseClick(button, Qt::LeftButton);

    // Byte positions of the GBK record: 张三 is four bytes.
    EXPECT_EQ(batch->Run().Rule().Starts, (std::vector<std::string>{"0", "4"}));
    EXPECT_EQ(batch->Run().Rule().Lengths, (std::vector<std::string>{"4", "3"}));
    ASSERT_EQ(batch->ListBox_data->count(), 2);
    EXPECT_EQ(batch->ListBox_data->item(0)->text(), QStringLiteral("0: 张三"));
    EXPECT_EQ(batch->ListBox_data->item(1)->text(), QStringLiteral("1: 001"));
    EXPECT_TRUE(prompts.Errors.empty());
}

// A run fills the designer's form group by group; finished or stopped, the form has its
// own texts again, and a Save writes the template as it was designed.
TEST_F(BatchWindowHandsTest, AfterARunTheFormSavesAsDesigned) {
    std::string data;
    for (const char *r : {"张三||001", "李四||002", "王五||003"})
        data += Gbk(r) + kCrLf;
    Open(data);
    batch->PageControl_source->setCurrentIndex(1);
    batch->Action("saSeparatorSplit")->trigger();
    Join(0, 0);
    Join(1, 1);
    ASSERT_EQ(batch->Run().Associations(), (std::vector<std::string>{"Name=0", "Code=1"}));

    batch->SetPdfOutput(Path("all.pdf"));
    Press("paStart");
    QTRY_VERIFY_WITH_TIMEOUT(!batch->Run().Running(), 20000);
    EXPECT_EQ(batch->Run().LastResult().End, beDone);
    EXPECT_EQ(batch->Run().LastResult().GroupsDone, 3u);
    const std::string printed = Shell("pdftotext '" + Path("all.pdf").toStdString() + "' -");
    for (const char *want : {"张三", "李四", "王五", "003"})
        EXPECT_NE(printed.find(want), std::string::npos) << want;
    SaveAndCompare();

    // Stopped after its first group.
    batch->SpinEdit_interval->setValue(100000);
    batch->SetPdfOutput(Path("first.pdf"));
    Press("paStart");
    ASSERT_TRUE(batch->Run().Running());
    Press("paStop");
    EXPECT_EQ(batch->Run().LastResult().End, beStopped);
    SaveAndCompare();

    // Browsing fills the form too; a save while the window shows a record writes the form
    // as designed, and the form goes on showing the record.
    batch->Action("daLast")->trigger();
    EXPECT_EQ(batch->ListBox_kpo->item(0, 2)->text(), QStringLiteral("王五"));
    SaveAndCompare();
    auto *name = dynamic_cast<TKPText *>(designer->Engine()->Pages(0)->Objects(0));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->Text(), Gbk("王五"));
    // Closing the window gives the form its texts back.
    prompts.Confirms = {TDesignerPrompts::No}; // the split template is not kept
    batch->close();
    EXPECT_FALSE(batch->isVisible());
    SaveAndCompare();
    EXPECT_TRUE(prompts.Errors.empty()) << prompts.Errors[0].toStdString();
}
