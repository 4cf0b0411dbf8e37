// The Qt tests run on the offscreen platform unless another one is chosen.
#include "QtPlatform.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    pressel::EnsureGuiApplication();
    return RUN_ALL_TESTS();
}
