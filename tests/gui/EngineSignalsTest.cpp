/*
 * Checks that EngineSignals, while it lives, passes each engine Change to every connected slot and
 * still calls the OnChange set before it. After it is destroyed, only that earlier callback runs.
 */
#include "EngineSignals.h"
#include "kpclasses/KPForm.h"

#include <gtest/gtest.h>

namespace pressel {

TEST(EngineSignals, FansOutChangesAndGivesTheCallbacksBack) {
    TKPEngine engine;
    int before = 0;
    engine.OnChange = [&](TKPEngine *, TKorvanStream *, bool) { ++before; };
    int seenA = 0, seenB = 0;
    {
        EngineSignals hub(&engine);
        QObject::connect(&hub, &EngineSignals::changed, [&] { ++seenA; });
        QObject::connect(&hub, &EngineSignals::changed, [&] { ++seenB; });
        engine.Change(nullptr, false);
        EXPECT_EQ(before, 1);
        EXPECT_EQ(seenA, 1);
        EXPECT_EQ(seenB, 1);
    }
    engine.Change(nullptr, false);
    EXPECT_EQ(before, 2);
    EXPECT_EQ(seenA, 1);
}

} // namespace pressel
