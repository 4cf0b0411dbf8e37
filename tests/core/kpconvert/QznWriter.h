// Test generator for legacy .qzn forms: a header and records laid out field by field,
// with every length under the test's control.
#pragma once
#include "MetafileWriters.h"

#include <optional>
#include <string>

namespace pressel::testing {

class QznRecord {
public:
    // A record of the given type and size (zero-filled) with tag and bounds set.
    QznRecord(int32_t type, size_t size, int32_t tag = 0, int left = 0, int top = 0, int width = 0,
              int height = 0)
        : b_(size, '\0') {
        I32(8, type).I32(12, static_cast<int32_t>(size)).I32(16, tag);
        I16(20, left).I16(22, top).I16(24, width).I16(26, height);
    }
    QznRecord &U8(size_t at, int v) { return Put(at, static_cast<uint8_t>(v), 1); }
    QznRecord &I16(size_t at, int v) { return Put(at, static_cast<uint16_t>(v), 2); }
    QznRecord &I32(size_t at, int64_t v) { return Put(at, static_cast<uint32_t>(v), 4); }
    QznRecord &F32(size_t at, float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return Put(at, u, 4);
    }
    // A short string; the length byte may claim more than is written.
    QznRecord &Short(size_t at, const std::string &s, int lengthByte = -1) {
        Grow(at + 1 + s.size());
        b_[at] = static_cast<char>(lengthByte < 0 ? s.size() : lengthByte);
        b_.replace(at + 1, s.size(), s);
        return *this;
    }
    QznRecord &Bytes(size_t at, const std::string &s) {
        Grow(at + s.size());
        b_.replace(at, s.size(), s);
        return *this;
    }
    // The record length field, when it must differ from the real size.
    QznRecord &Length(int64_t v) {
        lengthSet_ = true;
        return I32(12, v);
    }
    std::string Data() const {
        std::string b = b_;
        if (!lengthSet_)
            SetLe(b, 12, b.size(), 4);
        return b;
    }

private:
    QznRecord &Put(size_t at, uint64_t v, int n) {
        Grow(at + n);
        SetLe(b_, at, v, n);
        return *this;
    }
    void Grow(size_t n) {
        if (b_.size() < n)
            b_.resize(n, '\0');
    }
    std::string b_;
    bool lengthSet_ = false;
};

class QznFile {
public:
    QznFile(int paper = 3, int orientation = 0, int32_t version = 10, size_t header = 64)
        : data_(header, '\0') {
        SetLe(data_, 8, static_cast<uint32_t>(version), 4);
        SetLe(data_, 12, header, 4);
        data_[42] = static_cast<char>(paper);
        data_[43] = static_cast<char>(orientation);
    }
    QznFile &Add(const QznRecord &r) {
        data_ += r.Data();
        return *this;
    }
    QznFile &Raw(const std::string &bytes) {
        data_ += bytes;
        return *this;
    }
    QznFile &HeaderLength(int64_t v) {
        SetLe(data_, 12, static_cast<uint32_t>(v), 4);
        return *this;
    }
    const std::string &Data() const { return data_; }

private:
    std::string data_;
};

// Record makers with the layouts of the format.
inline QznRecord QznRectangle(int tag, int l, int t, int w, int h, int penStyle, int brushStyle,
                              uint32_t brushColor, uint32_t penColor, int penWidth, int corner) {
    QznRecord r(20, 48, tag, l, t, w, h);
    r.U8(28, penStyle).U8(29, brushStyle).I32(30, brushColor).I32(34, penColor);
    r.U8(38, penWidth).I16(39, corner);
    return r;
}

inline QznRecord QznEllipse(int tag, int l, int t, int w, int h, int penStyle, int brushStyle,
                            uint32_t penColor, uint32_t brushColor, int penWidth) {
    QznRecord r(40, 48, tag, l, t, w, h);
    r.U8(28, penStyle).U8(29, brushStyle).I32(30, penColor).I32(34, brushColor);
    r.U8(38, penWidth);
    return r;
}

inline QznRecord QznLine(int tag, int l, int t, int w, int h, float direction, int penStyle,
                         uint32_t penColor, int penWidth) {
    QznRecord r(30, 40, tag, l, t, w, h);
    r.F32(28, direction).U8(32, penStyle).I32(33, penColor).U8(37, penWidth);
    return r;
}

// Shared font part of text and field records.
inline void QznFont(QznRecord &r, int style, int size, const std::string &name, int height,
                    uint32_t color, int alignment) {
    r.U8(28, style).U8(29, size).Short(30, name).I16(55, height).I32(57, color);
    r.U8(65, alignment);
}

inline QznRecord QznText(int tag, int l, int t, int w, int h, const std::string &text,
                         bool autosize = true) {
    QznRecord r(50, 80 + text.size() + 4, tag, l, t, w, h);
    QznFont(r, 0, 12, "Arial", -16, 0, 0);
    r.U8(66, autosize).Short(79, text);
    return r;
}

inline QznRecord QznField(int tag, int l, int t, int w, int h, const std::string &name,
                          int format = 0) {
    QznRecord r(60, 124, tag, l, t, w, h);
    r.Short(66, name).U8(107, format);
    return r;
}

// The image length field is the image's size unless given.
inline QznRecord QznImage(int type, int tag, int kind, const std::string &image,
                          std::optional<int64_t> length = std::nullopt) {
    QznRecord r(type, 46 + image.size(), tag, 5, 6, 70, 80);
    r.U8(28, kind).I32(30, length.value_or(static_cast<int64_t>(image.size())));
    r.Bytes(46, image);
    return r;
}

} // namespace pressel::testing
