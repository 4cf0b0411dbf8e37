// Walks a window's action table against a state the test knows the window to be in.
#pragma once
#include "common/ActionSet.h"

#include <QAction>
#include <gtest/gtest.h>

namespace pressel::test {

// The window's state is `met`, and every row's action is there and enabled exactly when
// `met` meets the row's needs (a hidden action is never enabled).
inline void ExpectActionsFollow(const TActionSet &set, TActionNeeds state, TActionNeeds met) {
    EXPECT_EQ(state, met) << "the window's state";
    EXPECT_EQ(set.Table().DuplicateName(), "");
    for (const TActionRow &row : set.Table().Rows()) {
        QAction *a = set.Action(row.Name);
        ASSERT_NE(a, nullptr) << row.Name;
        EXPECT_EQ(a->isEnabled(), a->isVisible() && ActionEnabled(row.Needs, met)) << row.Name;
    }
}

} // namespace pressel::test
