// Placeholder picture until the graphics work lands: holds a graphic class name and bytes.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pressel {

// Holds a graphic class name and its bytes, and raises OnChange on every change made through
// SetGraphic, Clear, Assign or DecodeData. Empty means no class name.
class TPicture {
public:
    std::function<void()> OnChange;
    const std::string &GraphicClass() const { return cls_; }
    const std::string &Data() const { return data_; }
    bool Empty() const { return cls_.empty(); }
    bool Enhanced() const { return true; }
    int Width() const { return 0; }
    int Height() const { return 0; }
    void SetGraphic(std::string cls, std::string data) {
        cls_ = std::move(cls);
        data_ = std::move(data);
        if (OnChange) OnChange();
    }
    void Clear() { SetGraphic({}, {}); }
    void Assign(const TPicture &o) { SetGraphic(o.cls_, o.data_); }
    // Encoded as one byte with the name's length, then the name, then the data: name Abc with data
    // xy gives the byte 3 followed by Abcxy.
    std::string EncodeData() const {
        std::string r(1, static_cast<char>(cls_.size()));
        r += cls_;
        r += data_;
        return r;
    }
    // Empty input clears the picture; a length byte pointing past the end throws before anything
    // changes.
    void DecodeData(std::string_view b) {
        if (b.empty()) { Clear(); return; }
        size_t n = static_cast<unsigned char>(b[0]);
        if (n + 1 > b.size()) throw std::runtime_error("Invalid picture data");
        SetGraphic(std::string(b.substr(1, n)), std::string(b.substr(1 + n)));
    }

private:
    std::string cls_, data_;
};

} // namespace pressel
