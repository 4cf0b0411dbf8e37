// Pictures carried by reference through a component stream: while a TPictureShare lives,
// the streams written and read on its thread hold each picture as a short reference into
// the share instead of the graphic's bytes. A form copied within the program (written and
// read back at once, as the preview's copy and the form's assignment do) then shares its
// pictures' bytes with the original instead of encoding and decoding every one of them.
// A detached share (the undo history's) outlives its streams: it is current only while a
// TUse of it lives, and keeps each picture once however often it is written.
#pragma once
#include "picture/Picture.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pressel {

class TPictureShare {
public:
    TPictureShare();
    struct TDetached {};
    explicit TPictureShare(TDetached);
    ~TPictureShare();
    TPictureShare(const TPictureShare &) = delete;
    TPictureShare &operator=(const TPictureShare &) = delete;

    // The innermost share of this thread; nullptr when none lives.
    static TPictureShare *Current();

    // Keeps the picture (its bytes shared) and gives the value that stands for it.
    std::string Add(const TPicture &picture);
    // Takes the picture a value of Add stands for; false (into unchanged) for any value
    // this share did not give.
    bool Resolve(std::string_view value, TPicture &into) const;
    // The pictures kept, and the bytes of their graphics (each graphic counted once).
    size_t Count() const { return pictures_.size(); }
    size_t Bytes() const;

    // Makes a share current for the length of a block.
    class TUse {
    public:
        explicit TUse(TPictureShare &share);
        ~TUse();
        TUse(const TUse &) = delete;
        TUse &operator=(const TUse &) = delete;

    private:
        TPictureShare *previous_;
    };

private:
    std::vector<TPicture> pictures_;
    // The index of each graphic's bytes already kept, so a picture is kept once.
    std::unordered_map<const std::string *, uint64_t> index_;
    TPictureShare *previous_;
    bool detached_ = false;
};

} // namespace pressel
