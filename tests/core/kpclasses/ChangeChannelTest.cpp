// The change channel: subscriptions with handles, and the nesting scope that gathers the
// reports of one operation into one.
#include "kpclasses/ChangeChannel.h"
#include "kpclasses/KPEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace pressel {

namespace {
TKorvanStream *Node(int n) {
    return reinterpret_cast<TKorvanStream *>(static_cast<uintptr_t>(n) * 16);
}
} // namespace

TEST(ChangeChannel, HandlesUnsubscribeAndListenersMayChangeWhileTold) {
    TChangeChannel ch;
    std::vector<std::string> told;
    auto a = ch.Subscribe([&](const TChangeReport &) { told.push_back("a"); });
    TChangeSubscription c;
    auto b = ch.Subscribe([&](const TChangeReport &) {
        told.push_back("b");
        c.Reset(); // b drops c before c's turn
    });
    c = ch.Subscribe([&](const TChangeReport &) { told.push_back("c"); });
    ch.Report(Node(1), false);
    EXPECT_EQ(told, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(c.Active());
    {
        TChangeSubscription moved = std::move(a);
        EXPECT_FALSE(a.Active());
        EXPECT_TRUE(moved.Active());
    } // gone with its handle
    told.clear();
    ch.Report(Node(1), false);
    EXPECT_EQ(told, (std::vector<std::string>{"b"}));
    EXPECT_EQ(ch.ListenerCount(), 1u);

    // A handle may outlive its channel.
    auto orphan = std::make_unique<TChangeChannel>();
    TChangeSubscription late = orphan->Subscribe([](const TChangeReport &) {});
    orphan.reset();
    EXPECT_FALSE(late.Active());
    late.Reset();
}

TEST(ChangeChannel, NestedScopesGatherOneReportNamedByTheOutermost) {
    TChangeChannel ch;
    ch.Whole = [] { return Node(99); };
    std::vector<TChangeReport> seen;
    auto sub = ch.Subscribe([&](const TChangeReport &r) { seen.push_back(r); });

    ch.Report(Node(1), false); // outside any scope: told at once, as it is
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Object, Node(1));
    EXPECT_FALSE(seen[0].Gathered);
    seen.clear();
    {
        TChangeScope outer(ch, "对齐");
        {
            TChangeScope inner(ch, "移动");
            for (int i = 0; i < 100; ++i)
                ch.Report(Node(i + 1), false);
        }
        EXPECT_TRUE(seen.empty()); // an inner end tells nothing
        EXPECT_TRUE(ch.Pending());
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].Object, Node(99));
    EXPECT_TRUE(seen[0].Gathered);
    EXPECT_EQ(seen[0].Name, "对齐");
    EXPECT_FALSE(seen[0].Transient);

    // A scope without a channel is no scope.
    {
        TChangeScope none(nullptr, "x");
        ch.Report(Node(1), false);
        EXPECT_EQ(seen.size(), 2u);
    }
    // A scope without changes tells nothing; one close too many does nothing.
    seen.clear();
    ch.Open("x");
    ch.Close();
    ch.Close();
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(ch.Depth(), 0);

    // Transient only when every change came inside a transient scope.
    struct Case {
        bool designChange, dataChange, transient;
    } cases[] = {{false, true, true}, {true, true, false}, {true, false, false}};
    for (const Case &c : cases) {
        seen.clear();
        {
            TChangeScope op(ch);
            if (c.designChange)
                ch.Report(Node(1), false);
            TChangeScope data(ch, {}, true);
            if (c.dataChange)
                ch.Report(Node(2), false);
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].Transient, c.transient) << c.designChange << c.dataChange;
    }
}

TEST(ChangeChannel, QuietCloseKeepsWhatCameBeforeAndExceptionsStillEndTheScope) {
    TChangeChannel ch;
    int told = 0;
    auto sub = ch.Subscribe([&](const TChangeReport &) { ++told; });
    ch.Open();
    ch.Open();
    ch.Report(Node(1), false);
    ch.CloseQuietly(); // dropped: nothing had come before the inner scope
    ch.Close();
    EXPECT_EQ(told, 0);
    ch.Open();
    ch.Report(Node(1), false);
    ch.Open();
    ch.CloseQuietly();
    ch.Close();
    EXPECT_EQ(told, 1); // noted before the quiet scope: still told

    EXPECT_THROW(
        {
            TChangeScope op(ch, "x");
            ch.Report(Node(1), false);
            throw std::runtime_error("failed half way");
        },
        std::runtime_error);
    EXPECT_EQ(ch.Depth(), 0);
    EXPECT_EQ(told, 2); // what changed before the failure is still told
}

TEST(ChangeChannel, EngineUpdateAndHoldAreScopesThatNest) {
    TKPEngine e;
    int reports = 0;
    e.OnChange = [&](TKPEngine *, TKorvanStream *, bool) { ++reports; };
    int displays = 0;
    e.AddDisplayListener(&displays, [&](TKPEngine *, TKorvanStream *, bool) { ++displays; });
    TKPPage *page = e.Pages(0);
    // BeginUpdate reports at its start and then gathers; nested brackets end once.
    e.BeginUpdate();
    e.BeginUpdate();
    page->SetColor(1);
    e.EndUpdate();
    EXPECT_TRUE(e.Updating());
    EXPECT_EQ(reports, 1);
    e.EndUpdate();
    EXPECT_FALSE(e.Updating());
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(displays, 2); // the displays hear the same reports after OnChange
    // A hold inside an update ends with the update.
    e.BeginUpdate();
    e.HoldChanges();
    page->SetColor(2);
    e.ReleaseChanges();
    e.EndUpdate();
    EXPECT_EQ(reports, 4);
    e.RemoveDisplayListener(&displays);
    page->SetColor(3);
    EXPECT_EQ(displays, 4);
    EXPECT_EQ(reports, 5);
}

} // namespace pressel
