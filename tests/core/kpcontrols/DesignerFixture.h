// A design surface over a fresh engine, its page centred at (10, 20) on the control at
// 100 per cent, with a host that records and answers its questions.
#pragma once
#include "kpclasses/KPObject.h"
#include "kpcontrols/KPDesignerLogic.h"

#include <gtest/gtest.h>

namespace pressel::test {

struct RecordingHost : IDesignerHost {
    std::vector<std::string> Questions;
    bool Answer = true;
    bool AskWarningYesNo(const std::string &text) override {
        Questions.push_back(text);
        return Answer;
    }
};

class DesignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        page = engine.Pages(0);
        s.Host = &host;
        s.SetFormEngine(&engine);
        s.SetCenter(true);
        SetZoom(1.0);
        IClipboard::Install(nullptr);
    }
    // The control is 20 by 40 pixels larger than the page, which is centred.
    void SetZoom(double z) {
        s.SetScale(z * 100);
        s.SetBounds(int32_t(816 * z) + 20, int32_t(1056 * z) + 40);
        ASSERT_EQ(s.PageRect().Left, 10);
        ASSERT_EQ(s.PageRect().Top, 20);
    }
    TKPFrame *Frame(int32_t l, int32_t t, int32_t w, int32_t h) {
        TKPFrame *f = page->AddFrame();
        f->SetLeft(l);
        f->SetTop(t);
        f->SetWidth(w);
        f->SetHeight(h);
        return f;
    }
    TKPLine *Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        TKPLine *l = page->AddLine();
        l->SetX1(x1);
        l->SetY1(y1);
        l->SetX2(x2);
        l->SetY2(y2);
        return l;
    }
    std::vector<TKorvanStream *> Sel() const { return s.Selection(); }

    TKPEngine engine;
    TKPPage *page = nullptr;
    RecordingHost host;
    TKPDesignerLogic s;
};

} // namespace pressel::test
