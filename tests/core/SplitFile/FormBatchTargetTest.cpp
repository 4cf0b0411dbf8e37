#include "SplitFile/FormBatchTarget.h"
#include "SplitFile/BatchRun.h"
#include "SplitFile/LoopTimer.h"
#include "kpclasses/FormFiles.h"
#include "text/CodePage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using namespace pressel;

namespace {
std::string Gbk(const char *utf8) {
    return CodePage::System().FromUtf8(utf8);
}

// Every text and barcode object's text, pages in order.
std::vector<std::string> Texts(TKPEngine &engine) {
    std::vector<std::string> texts;
    for (int p = 0; p < engine.PageCount(); ++p)
        for (int k = 0; k < engine.Pages(p)->ChildCount(); ++k) {
            if (auto *t = dynamic_cast<TKPText *>(engine.Pages(p)->Child(k)))
                texts.push_back(t->Text());
            else if (auto *b = dynamic_cast<TKPBarCode *>(engine.Pages(p)->Child(k)))
                texts.push_back(b->Text());
        }
    return texts;
}
} // namespace

TEST(FormBatchTarget, FillsTheInvoiceExampleRecordByRecord) {
    CodePage::SetSystem("936");
    std::string ex = std::string(PRESSEL_SOURCE_DIR) + "/examples/invoice/";
    TKPEngine engine;
    ASSERT_EQ(LoadFormFile(engine, ex + "invoice.kpt"), 0);
    const std::vector<std::string> designed = Texts(engine);
    int printed = 0, reports = 0;
    engine.OnChange = [&](TKPEngine *, TKorvanStream *, bool) { ++reports; };
    std::vector<std::string> firstCustomers;
    TFormBatchTarget target(engine, [&] {
        ++printed;
        // Those who follow the form are not told of every group's fill.
        EXPECT_TRUE(engine.ChangesHeld());
        EXPECT_EQ(reports, 0);
        for (int k = 0; k < engine.Pages(0)->ChildCount(); ++k)
            if (auto *t = dynamic_cast<TKPText *>(engine.Pages(0)->Child(k)))
                if (t->ShowName() == Gbk("客户1"))
                    firstCustomers.push_back(t->Text());
    });
    auto names = target.ObjectNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), Gbk("条码2")), 1);

    char dir[] = "/tmp/pressel-batch-XXXXXX";
    ASSERT_TRUE(mkdtemp(dir));
    TLoopTimer timer;
    TBatchRun run(target, timer);
    run.OpenDataFile(ex + "invoice.txt");
    run.OpenTemplate(ex + "invoice.sft");
    run.SetLogFolder(dir);
    run.SetStartRecord(1);
    run.SetStopRecord(4); // the group starting at record 4 is the last one
    reports = 0;
    run.Start(false);
    timer.Drive(run);
    EXPECT_EQ(run.LastResult().End, beDone);
    EXPECT_EQ(printed, 2); // three records a page
    EXPECT_FALSE(engine.ChangesHeld());
    EXPECT_EQ(reports, 1); // the run's end is reported once
    ASSERT_EQ(firstCustomers.size(), 2u);
    EXPECT_EQ(firstCustomers[0], Gbk("华北纸业有限公司"));
    EXPECT_EQ(firstCustomers[1], Gbk("西部印务中心"));
    // The form is the designer's: after the run it holds its own texts again, those it had
    // before the data file filled it with its first group.
    EXPECT_EQ(Texts(engine), designed);

    // A run stopped in the middle gives the changes and the texts back as well, also
    // after the records were browsed (each browse fills the form).
    run.Next();
    ASSERT_NE(Texts(engine), designed);
    run.SetStopRecord(TBatchRun::kMaxRecord);
    reports = 0;
    run.Start(false);
    EXPECT_TRUE(engine.ChangesHeld());
    run.Stop();
    EXPECT_FALSE(engine.ChangesHeld());
    EXPECT_EQ(Texts(engine), designed);

    // A text edited between two fills is the one given back.
    run.First();
    TKPText *customer = nullptr;
    for (int k = 0; k < engine.Pages(0)->ChildCount(); ++k)
        if (auto *t = dynamic_cast<TKPText *>(engine.Pages(0)->Child(k)))
            if (t->ShowName() == Gbk("客户1"))
                customer = t;
    ASSERT_TRUE(customer);
    customer->SetText("edited");
    run.Next();
    EXPECT_NE(customer->Text(), "edited");
    target.RestoreTexts();
    EXPECT_EQ(customer->Text(), "edited");
    std::system((std::string("rm -rf ") + dir).c_str());
}

// The objects are found by name once; a form changed between two fills (an object renamed,
// deleted, or added under a name) is looked up anew, and a deleted object is never touched.
TEST(FormBatchTarget, FillsFollowTheFormChangedBetweenFills) {
    TKPEngine engine;
    TKPPage *page = engine.AddPage();
    auto addText = [&](const std::string &name) {
        auto *t = static_cast<TKPText *>(page->AddNewChild(TKPText::StaticClass()));
        t->SetShowName(name);
        t->SetText("designed");
        return t;
    };
    TKPText *a = addText("Customer");
    TKPText *b = addText("Amount");
    auto *code = static_cast<TKPBarCode *>(page->AddNewChild(TKPBarCode::StaticClass()));
    code->SetShowName("customer");
    TFormBatchTarget target(engine, [] {});

    target.SetObjectText("CUSTOMER", "r1"); // names match without regard to case
    EXPECT_EQ(a->Text(), "r1");
    EXPECT_EQ(code->Text(), "r1");
    EXPECT_EQ(b->Text(), "designed");

    b->SetShowName("Customer"); // renamed
    code->Release();            // deleted
    target.SetObjectText("Customer", "r2");
    EXPECT_EQ(a->Text(), "r2");
    EXPECT_EQ(b->Text(), "r2");

    a->Release();
    TKPText *c = addText("Customer"); // may take the deleted one's place in memory
    TKPPage *second = engine.AddPage();
    auto *d = static_cast<TKPText *>(second->AddNewChild(TKPText::StaticClass()));
    d->SetShowName("Customer");
    target.SetObjectText("customer", "r3");
    EXPECT_EQ(b->Text(), "r3");
    EXPECT_EQ(c->Text(), "r3");
    EXPECT_EQ(d->Text(), "r3");
    target.SetObjectText("Nobody", "r4");
    target.RestoreTexts();
    EXPECT_EQ(b->Text(), "designed");
    EXPECT_EQ(c->Text(), "designed");
}
