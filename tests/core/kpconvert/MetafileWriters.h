// Test generators for metafiles: enhanced (EMF) and Windows (WMF) records written byte by
// byte, independent of the code under test, so every record kind and every broken
// length can be made on purpose.
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace pressel::testing {

inline void PutLe(std::string &s, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void SetLe(std::string &s, size_t at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// UTF-16LE bytes of an ASCII or UTF-8 string limited to the basic plane.
inline std::string Utf16(const std::string &utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        uint32_t c;
        if (b < 0x80) {
            c = b;
            i += 1;
        } else if ((b >> 5) == 6) {
            c = ((b & 0x1F) << 6) | (utf8[i + 1] & 0x3F);
            i += 2;
        } else {
            c = ((b & 0x0F) << 12) | ((utf8[i + 1] & 0x3F) << 6) | (utf8[i + 2] & 0x3F);
            i += 3;
        }
        PutLe(out, c, 2);
    }
    return out;
}

// Enhanced metafile: a header, the records added, an end record.
class EmfBuilder {
public:
    // A record of 32-bit fields after the type and size.
    EmfBuilder &Rec(uint32_t type, std::initializer_list<int64_t> fields) {
        std::string r;
        PutLe(r, type, 4);
        PutLe(r, 8 + 4 * fields.size(), 4);
        for (int64_t f : fields)
            PutLe(r, static_cast<uint64_t>(f), 4);
        records_.push_back(r);
        return *this;
    }
    // Any bytes as one record (sizes as they stand, broken or not).
    EmfBuilder &Raw(const std::string &bytes) {
        records_.push_back(bytes);
        return *this;
    }

    EmfBuilder &Rectangle(int l, int t, int r, int b) { return Rec(43, {l, t, r, b}); }
    EmfBuilder &Ellipse(int l, int t, int r, int b) { return Rec(42, {l, t, r, b}); }
    EmfBuilder &RoundRect(int l, int t, int r, int b, int cw, int ch) {
        return Rec(44, {l, t, r, b, cw, ch});
    }
    EmfBuilder &MoveTo(int x, int y) { return Rec(27, {x, y}); }
    EmfBuilder &LineTo(int x, int y) { return Rec(54, {x, y}); }
    EmfBuilder &Pen(int style, int width, uint32_t color) {
        return Rec(38, {1, style, width, 0, color});
    }
    EmfBuilder &ExtPen(int style, int width, uint32_t color) {
        return Rec(95, {1, 0, 0, 0, 0, style, width, 0, color, 0, 0, 0});
    }
    EmfBuilder &Brush(int style, uint32_t color) { return Rec(39, {2, style, color, 0}); }
    EmfBuilder &BkMode(int mode) { return Rec(18, {mode}); }
    EmfBuilder &TextColor(uint32_t c) { return Rec(24, {c}); }
    EmfBuilder &BkColor(uint32_t c) { return Rec(25, {c}); }

    // Polyline with 32-bit (type 4) or 16-bit (type 87) points; count may lie.
    EmfBuilder &Polyline(const std::vector<std::pair<int, int>> &pts, bool wide,
                         int64_t count = -1) {
        std::string r;
        PutLe(r, wide ? 4 : 87, 4);
        PutLe(r, 0, 4);
        for (int i = 0; i < 4; ++i)
            PutLe(r, 0, 4); // bounds
        PutLe(r, count < 0 ? pts.size() : static_cast<uint64_t>(count), 4);
        for (auto [x, y] : pts) {
            PutLe(r, static_cast<uint32_t>(x), wide ? 4 : 2);
            PutLe(r, static_cast<uint32_t>(y), wide ? 4 : 2);
        }
        Pad(r);
        return Raw(r);
    }

    // Text out: ANSI bytes (type 83) or wide text given as UTF-8 (type 84). offString
    // and nChars may be forced to lie.
    EmfBuilder &Text(int x, int y, const std::string &text, bool wide = false,
                     int64_t offString = -1, int64_t nChars = -1) {
        std::string chars = wide ? Utf16(text) : text;
        uint32_t n = static_cast<uint32_t>(wide ? chars.size() / 2 : chars.size());
        std::string r;
        PutLe(r, wide ? 84 : 83, 4);
        PutLe(r, 0, 4);
        for (int i = 0; i < 4; ++i)
            PutLe(r, 0, 4); // bounds
        PutLe(r, 1, 4);     // graphics mode
        PutLe(r, 0, 4);
        PutLe(r, 0, 4); // scales
        PutLe(r, static_cast<uint32_t>(x), 4);
        PutLe(r, static_cast<uint32_t>(y), 4);
        PutLe(r, nChars < 0 ? n : static_cast<uint64_t>(nChars), 4);
        PutLe(r, offString < 0 ? 76 : static_cast<uint64_t>(offString), 4);
        PutLe(r, 0, 4); // options
        for (int i = 0; i < 4; ++i)
            PutLe(r, 0, 4); // rectangle
        PutLe(r, 0, 4);     // no spacing array
        r += chars;
        Pad(r);
        return Raw(r);
    }

    // Wide font record in the plain logical font form (104 bytes).
    EmfBuilder &Font(const std::string &face, int height, int weight = 400, int italic = 0,
                     int underline = 0, int charset = 0) {
        std::string r;
        PutLe(r, 82, 4);
        PutLe(r, 104, 4);
        PutLe(r, 1, 4); // handle
        PutLe(r, static_cast<uint32_t>(height), 4);
        PutLe(r, 0, 4);
        PutLe(r, 0, 4);
        PutLe(r, 0, 4);
        PutLe(r, static_cast<uint32_t>(weight), 4);
        r += static_cast<char>(italic);
        r += static_cast<char>(underline);
        r += '\0';
        r += static_cast<char>(charset);
        PutLe(r, 0, 4);
        std::string f = Utf16(face);
        f.resize(64, '\0');
        r += f;
        return Raw(r);
    }

    // The metafile; recordCount replaces the header's record count when not negative.
    std::string Build(int64_t recordCount = -1) const {
        std::string body;
        for (const auto &r : records_)
            body += r;
        std::string eof;
        PutLe(eof, 14, 4);
        PutLe(eof, 20, 4);
        PutLe(eof, 0, 4);
        PutLe(eof, 16, 4);
        PutLe(eof, 20, 4);
        std::string h;
        PutLe(h, 1, 4);
        PutLe(h, 108, 4);
        for (int v : {0, 0, 99, 99, 0, 0, 2646, 2646})
            PutLe(h, static_cast<uint32_t>(v), 4);
        PutLe(h, 0x464D4520, 4); // signature
        PutLe(h, 0x10000, 4);
        PutLe(h, 108 + body.size() + eof.size(), 4);
        PutLe(h, recordCount < 0 ? records_.size() + 2 : static_cast<uint64_t>(recordCount), 4);
        PutLe(h, 2, 2); // handles
        PutLe(h, 0, 2);
        for (int v : {0, 0, 0, 1920, 1440, 508, 381, 0, 0, 0, 508000, 381000})
            PutLe(h, static_cast<uint32_t>(v), 4);
        return h + body + eof;
    }

private:
    static void Pad(std::string &r) {
        r.resize((r.size() + 3) & ~size_t(3), '\0');
        SetLe(r, 4, r.size(), 4);
    }
    std::vector<std::string> records_;
};

// Windows metafile: optional placeable header, the standard header, the records added,
// an end record.
class WmfBuilder {
public:
    // A record of 16-bit parameters.
    WmfBuilder &Rec(uint16_t function, std::initializer_list<int> params) {
        std::string r;
        PutLe(r, 3 + params.size(), 4);
        PutLe(r, function, 2);
        for (int p : params)
            PutLe(r, static_cast<uint16_t>(p), 2);
        records_.push_back(r);
        return *this;
    }
    // A record with raw parameter bytes (padded to a whole word).
    WmfBuilder &Bytes(uint16_t function, std::string params) {
        if (params.size() % 2)
            params += '\0';
        std::string r;
        PutLe(r, 3 + params.size() / 2, 4);
        PutLe(r, function, 2);
        records_.push_back(r + params);
        return *this;
    }
    WmfBuilder &Raw(const std::string &bytes) {
        records_.push_back(bytes);
        return *this;
    }

    WmfBuilder &Placeable(int l, int t, int r, int b, int inch) {
        placeable_ = true;
        box_[0] = l, box_[1] = t, box_[2] = r, box_[3] = b;
        inch_ = inch;
        return *this;
    }

    std::string Build() const {
        std::string out;
        if (placeable_) {
            PutLe(out, 0x9AC6CDD7, 4);
            PutLe(out, 0, 2);
            for (int v : box_)
                PutLe(out, static_cast<uint16_t>(v), 2);
            PutLe(out, static_cast<uint16_t>(inch_), 2);
            PutLe(out, 0, 4);
            PutLe(out, 0, 2); // checksum (not checked by readers)
        }
        std::string body;
        for (const auto &r : records_)
            body += r;
        body += std::string("\x03\x00\x00\x00\x00\x00", 6);
        PutLe(out, 1, 2);
        PutLe(out, 9, 2);
        PutLe(out, 0x300, 2);
        PutLe(out, (18 + body.size()) / 2, 4);
        PutLe(out, 8, 2);
        PutLe(out, 100, 4);
        PutLe(out, 0, 2);
        return out + body;
    }

private:
    std::vector<std::string> records_;
    bool placeable_ = false;
    int box_[4] = {0, 0, 0, 0};
    int inch_ = 96;
};

// A small 24-bit bottom-up BMP file (2 by 1 pixels).
inline std::string TinyBmp() {
    std::string dib;
    PutLe(dib, 40, 4);
    PutLe(dib, 2, 4);
    PutLe(dib, 1, 4);
    PutLe(dib, 1, 2);
    PutLe(dib, 24, 2);
    for (int i = 0; i < 6; ++i)
        PutLe(dib, 0, 4);
    dib += std::string("\x00\x00\xFF\xFF\xFF\xFF\x00\x00", 8); // red, white, padding
    std::string f = "BM";
    PutLe(f, 14 + dib.size(), 4);
    PutLe(f, 0, 4);
    PutLe(f, 54, 4);
    return f + dib;
}

} // namespace pressel::testing
