// Pictures carried by reference through a component stream: while a TPictureShare lives,
// the streams written and read on its thread hold each picture as a short reference into
// the share instead of the graphic's bytes. A form copied within the program (written and
// read back at once, as the preview's copy and the form's assignment do) then shares its
// pictures' bytes with the original instead of encoding and decoding every one of them.
#pragma once
#include "picture/Picture.h"

#include <string>
#include <string_view>
#include <vector>

namespace pressel {

class TPictureShare {
public:
    TPictureShare();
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

private:
    std::vector<TPicture> pictures_;
    TPictureShare *previous_;
};

} // namespace pressel
