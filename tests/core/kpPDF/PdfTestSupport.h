// Reading back what the PDF writer wrote: objects through the cross-reference table,
// inflated streams, and running the poppler and qpdf command-line readers.
#pragma once
#include "canvas/Bitmap.h"
#include "kpPDF/KP6toPDFConverter.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace pdftest {

inline std::string Inflate(const std::string &data) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buf[65536];
    int rc;
    do {
        z.next_out = reinterpret_cast<Bytef *>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    } while (rc == Z_OK);
    inflateEnd(&z);
    EXPECT_EQ(rc, Z_STREAM_END);
    return out;
}

// A written document split by its cross-reference table.
struct Doc {
    std::string bytes;
    std::vector<size_t> offsets; // offsets[n] of object n (index 0 unused)

    explicit Doc(std::string b) : bytes(std::move(b)) {
        size_t sx = bytes.rfind("startxref\r\n");
        if (sx == std::string::npos) {
            ADD_FAILURE() << "no startxref";
            return;
        }
        size_t x = std::stoul(bytes.substr(sx + 11));
        EXPECT_EQ(bytes.compare(x, 6, "xref\r\n"), 0);
        size_t p = x + 6;
        size_t sp = bytes.find(' ', p);
        size_t count = std::stoul(bytes.substr(sp + 1));
        p = bytes.find("\r\n", p) + 2;
        offsets.resize(count);
        for (size_t i = 0; i < count; ++i, p += 20) {
            std::string e = bytes.substr(p, 20);
            EXPECT_EQ(e.substr(18), "\r\n");
            if (i > 0)
                offsets[i] = std::stoul(e.substr(0, 10));
        }
    }
    int Count() const { return static_cast<int>(offsets.size()) - 1; }
    // Text of object n from its "n 0 obj" line through "endobj".
    std::string Object(int n) const {
        size_t a = offsets.at(n);
        size_t b = bytes.find("endobj\r\n", a);
        return bytes.substr(a, b + 8 - a);
    }
    // The inflated stream of object n.
    std::string Stream(int n) const {
        std::string o = Object(n);
        size_t l = o.find("/Length ");
        size_t len = std::stoul(o.substr(l + 8));
        size_t s = o.find("stream\r\n") + 8;
        EXPECT_EQ(o.compare(s + len, 11, "\r\nendstream"), 0);
        return Inflate(o.substr(s, len));
    }
};

inline std::string Convert(pressel::TKPEngine &e) {
    pressel::TKP6toPDFConverter c;
    c.CreationDate = 45292.5; // 2024-01-01 12:00
    c.TimeZoneSuffix = "+08'00'";
    c.Convert(&e);
    return c.SaveToString();
}

// Runs a command; its standard output, and the exit status through status.
inline std::string RunTool(const std::string &cmd, int &status) {
    std::string out;
    FILE *f = popen(cmd.c_str(), "r");
    if (!f) {
        status = -1;
        return out;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    int rc = pclose(f);
    status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

inline bool HaveTool(const std::string &name) {
    int st;
    RunTool("command -v " + name + " >/dev/null 2>&1", st);
    return st == 0;
}

inline std::filesystem::path TempDir() {
    auto d = std::filesystem::temp_directory_path() /
             ("pressel_pdf_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(d);
    return d;
}

} // namespace pdftest
