// The Qt tests run on the offscreen platform unless another one is chosen.
#include "QtPlatform.h"
#include "formats/StandardFormats.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    pressel::EnsureGuiApplication();
    pressel::RegisterStandardFormats();
    return RUN_ALL_TESTS();
}
