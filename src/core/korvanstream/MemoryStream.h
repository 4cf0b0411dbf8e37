// A growable byte buffer with a position, the stream that the component writer and
// reader work on.
#pragma once
#include "base/Errors.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pressel {

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::string data) : data_(std::move(data)) {}

    size_t Size() const { return data_.size(); }
    size_t Position() const { return pos_; }
    // A position past the end is clamped to the end, so Remaining() can never go negative.
    void Seek(size_t pos) { pos_ = pos > data_.size() ? data_.size() : pos; }
    size_t Remaining() const { return data_.size() - pos_; }
    const std::string &Data() const { return data_; }
    std::string &Data() { return data_; }
    void Clear() {
        data_.clear();
        pos_ = 0;
    }

    void Write(const void *p, size_t n) {
        // At the end, the bytes are appended. Inside the buffer, they overwrite existing bytes,
        // and the buffer grows only by the part that runs past the end.
        if (pos_ == data_.size())
            data_.append(static_cast<const char *>(p), n);
        else {
            if (pos_ + n > data_.size())
                data_.resize(pos_ + n);
            std::memcpy(data_.data() + pos_, p, n);
        }
        pos_ += n;
    }
    void Write(std::string_view s) { Write(s.data(), s.size()); }
    void WriteByte(uint8_t b) { Write(&b, 1); }

    // Reads exactly n bytes or fails with "Stream read error".
    void Read(void *p, size_t n) {
        // Nothing is copied and the position does not move when too few bytes remain.
        if (n > Remaining())
            throw EStreamError("Stream read error");
        std::memcpy(p, data_.data() + pos_, n);
        pos_ += n;
    }
    std::string_view ReadView(size_t n) {
        if (n > Remaining())
            throw EStreamError("Stream read error");
        // The view points into the buffer itself, so it is valid only until the buffer is next
        // written, resized or cleared.
        std::string_view v(data_.data() + pos_, n);
        pos_ += n;
        return v;
    }
    uint8_t ReadByte() {
        if (pos_ >= data_.size())
            throw EStreamError("Stream read error");
        return static_cast<uint8_t>(data_[pos_++]);
    }
    // Returns the same byte as ReadByte but leaves the position where it is. An empty remainder
    // still throws.
    uint8_t PeekByte() const {
        if (pos_ >= data_.size())
            throw EStreamError("Stream read error");
        return static_cast<uint8_t>(data_[pos_]);
    }

private:
    std::string data_;
    size_t pos_ = 0;
};

} // namespace pressel
