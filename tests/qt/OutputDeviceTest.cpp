// The device Qt's writers write through: it gathers their pieces into 64 kB writes, and
// every byte arrives in order whatever the sizes of the pieces.
#include "QtOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace pressel;
namespace fs = std::filesystem;

TEST(OutputDevice, GathersPiecesOfAnySizeIntoTheFile) {
    std::string dir = (fs::temp_directory_path() / "pressel-device-XXXXXX").string();
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    const std::string path = dir + "/out.bin";
    std::string expected;
    {
        TOutputFile out(path);
        TOutputDevice device(out);
        // Small pieces, one that crosses a buffer's end, several buffers at once, the rest.
        const size_t sizes[] = {1, 50, 65536 - 51, 7, 3 * 65536 + 5, 65536, 1000};
        char next = 'a';
        for (size_t n : sizes) {
            std::string piece;
            for (size_t i = 0; i < n; ++i, next = next == 'z' ? 'a' : char(next + 1))
                piece += next;
            ASSERT_EQ(device.write(piece.data(), qint64(n)), qint64(n));
            expected += piece;
        }
        device.close();
        out.Commit();
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ(got.str(), expected);
    fs::remove_all(dir);
}
