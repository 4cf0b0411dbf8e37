// The batch window's CSV tab and its check, driven with the mouse: a CSV file with a header
// row opened, the CSV tab clicked, the objects associated by the column names, 检查数据
// pressed and a problem double-clicked to show its record.
#include "../kpdesigner/DesignerTestSupport.h"

#include "kpclasses/KPEngine.h"
#include "split/Tfrm_split.h"
#include "text/CodePage.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace pressel;
using namespace pressel::test;

namespace {

class BatchWindowCsvTest : public ::testing::Test {
protected:
    void SetUp() override {
        CodePage::SetSystem("936");
        for (const char *name : {"Name", "Code"}) {
            TKPText *t = engine.Pages(0)->AddText();
            t->SetShowName(name);
            t->SetText("-");
            t->SetTop(name[0] == 'N' ? 20 : 80);
        }
        window = std::make_unique<Tfrm_split>(&engine);
        window->SetPrompts(&prompts);
        window->resize(1200, 800);
        window->show();
    }
    void OpenData(const std::string &bytes) {
        QFile f(dir.filePath(QStringLiteral("data.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        f.close();
        prompts.OpenNames.push_back(f.fileName());
        window->Action(QStringLiteral("daOpenSource"))->trigger();
    }
    void ClickTab(int index) {
        QTabBar *tabs = window->PageControl_source->findChild<QTabBar *>();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }
    void ClickToolButton(const char *action) {
        auto *bar = window->findChild<QToolBar *>(QStringLiteral("ToolBar_split"));
        QTest::mouseClick(bar->widgetForAction(window->Action(QString::fromLatin1(action))),
                          Qt::LeftButton);
    }

    QTemporaryDir dir;
    TKPEngine engine;
    ScriptedPrompts prompts;
    std::unique_ptr<Tfrm_split> window;
};

} // namespace

TEST_F(BatchWindowCsvTest, TheCsvTabAssociatesByColumnNameAndTheCheckShowsARecord) {
    OpenData("Code,Name\r\nA1,\"Li, Wei\"\r\nB2\r\nC3,\"Wang\r\nFang\"\r\n");
    ClickTab(2);
    ASSERT_TRUE(prompts.Errors.empty()) << prompts.Errors.front().toStdString();
    EXPECT_EQ(window->Run().Rule().SplitType, "stCsv");
    EXPECT_EQ(window->Run().DataLines().Count(), 3u); // the quoted break makes no record
    // The grid shows the objects associated by their names; the items carry the columns.
    EXPECT_EQ(window->ListBox_kpo->item(0, 0)->text(), QStringLiteral("Name"));
    EXPECT_EQ(window->ListBox_kpo->item(0, 1)->text(), QStringLiteral("1"));
    EXPECT_EQ(window->ListBox_kpo->item(0, 2)->text(), QStringLiteral("Li, Wei"));
    EXPECT_EQ(window->ListBox_kpo->item(1, 1)->text(), QStringLiteral("0"));
    ASSERT_EQ(window->ListBox_data->count(), 2);
    EXPECT_EQ(window->ListBox_data->item(1)->text(), QStringLiteral("1 Name: Li, Wei"));

    ClickToolButton("paCheck");
    ASSERT_TRUE(window->CheckDialog);
    EXPECT_TRUE(window->CheckDialog->isVisible());
    ASSERT_EQ(window->Table_check->rowCount(), 1);
    EXPECT_EQ(window->Table_check->item(0, 0)->text(), QStringLiteral("2"));
    EXPECT_EQ(window->Table_check->item(0, 1)->text(), QStringLiteral("-"));
    EXPECT_EQ(
        window->Table_check->item(0, 2)->text(),
        QStringLiteral("the group cannot be cut: a record has 1 items, the header row has 2"));
    EXPECT_EQ(window->lb_dataidx->text(), QStringLiteral("1")); // the check moved nothing

    QTableWidget *t = window->Table_check;
    const QPoint at = t->visualItemRect(t->item(0, 2)).center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, at); // a double click starts so
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(window->lb_dataidx->text(), QStringLiteral("2"));

    // Without the header row the first line is a record of its own.
    QTest::mouseClick(window->CheckBox_csv_header, Qt::LeftButton);
    EXPECT_FALSE(window->Run().Rule().CsvHeader);
    EXPECT_EQ(window->Run().DataLines().Count(), 4u);

    // A CSV template opened shows its separator and header row on the tab.
    QFile sft(dir.filePath(QStringLiteral("semi.sft")));
    ASSERT_TRUE(sft.open(QIODevice::WriteOnly));
    sft.write("SplitType = stCsv\r\nCsvSeparator = ;\r\nCsvHeader = 1\r\n");
    sft.close();
    prompts.Confirms = {TDesignerPrompts::No};
    prompts.OpenNames.push_back(sft.fileName());
    window->Action(QStringLiteral("saOpenSFT"))->trigger();
    EXPECT_EQ(window->PageControl_source->currentIndex(), 2);
    EXPECT_EQ(window->ComboBox_csv_separator->currentIndex(), 1);
    EXPECT_TRUE(window->CheckBox_csv_header->isChecked());
    EXPECT_EQ(window->Run().Rule().SplitSeparator, ";");
}
