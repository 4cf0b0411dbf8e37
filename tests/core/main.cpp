// The core tests see the formats every program registers at start.
#include "formats/StandardFormats.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    pressel::RegisterStandardFormats();
    return RUN_ALL_TESTS();
}
