/*
 * Lets a component stream carry a picture as a short value that refers to a TPictureShare instead
 * of the graphic's bytes. A thread-local pointer holds the current share. Each non-detached share,
 * and each TUse, saves the previous pointer when it is created and puts it back when it is
 * destroyed, so they must end in the reverse order of their creation. Add stores the picture and
 * encodes a tag, the share's own address and an index. Resolve accepts only values that have this
 * exact layout and this share's address.
 */
#include "korvanstream/PictureShare.h"

#include <cstdint>
#include <cstring>

namespace pressel {

namespace {

// The innermost current share on this thread, or nullptr; each thread has its own chain.
thread_local TPictureShare *current = nullptr;

// A class name length no real picture value has (class names are at most 63 bytes), then
// a tag, the share's address and the index.
constexpr char kTag[] = "\xFFPictureShare";
constexpr size_t kTagSize = sizeof kTag - 1;

// Appends the raw bytes of v in host byte order. Get reads them back the same way, and callers
// must make sure at + sizeof(T) is within s.
template <class T> void Put(std::string &s, T v) {
    char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    s.append(bytes, sizeof v);
}

template <class T> T Get(std::string_view s, size_t at) {
    T v;
    std::memcpy(&v, s.data() + at, sizeof v);
    return v;
}

} // namespace

TPictureShare::TPictureShare() : previous_(current) {
    current = this;
}

// A detached share never becomes current by itself and does not touch the chain when destroyed;
// only a TUse of it makes it current.
TPictureShare::TPictureShare(TDetached) : previous_(nullptr), detached_(true) {}

TPictureShare::~TPictureShare() {
    if (!detached_)
        current = previous_;
}

TPictureShare::TUse::TUse(TPictureShare &share) : previous_(current) {
    current = &share;
}

TPictureShare::TUse::~TUse() {
    current = previous_;
}

size_t TPictureShare::Bytes() const {
    size_t n = 0;
    for (const TPicture &p : pictures_)
        n += p.Data().size();
    return n;
}

TPictureShare *TPictureShare::Current() {
    return current;
}

std::string TPictureShare::Add(const TPicture &picture) {
    std::string value(kTag, kTagSize);
    Put(value, reinterpret_cast<uintptr_t>(this));
    // Pictures are matched by the address of their shared byte buffer plus their graphic class.
    // Adding the same shared graphic twice gives the same index, for example 0 both times. A
    // picture without shared bytes always gets a new entry.
    const std::string *bytes = picture.SharedData().get();
    if (bytes) {
        auto it = index_.find(bytes);
        if (it != index_.end() && pictures_[it->second].GraphicClass() == picture.GraphicClass()) {
            Put(value, it->second);
            return value;
        }
        index_[bytes] = pictures_.size();
    }
    Put(value, static_cast<uint64_t>(pictures_.size()));
    pictures_.push_back(picture);
    return value;
}

bool TPictureShare::Resolve(std::string_view value, TPicture &into) const {
    // The size check comes first so that the Get calls below never read past the value. The
    // address check rejects values given by any other share.
    if (value.size() != kTagSize + sizeof(uintptr_t) + sizeof(uint64_t) ||
        value.substr(0, kTagSize) != std::string_view(kTag, kTagSize) ||
        Get<uintptr_t>(value, kTagSize) != reinterpret_cast<uintptr_t>(this))
        return false;
    const uint64_t index = Get<uint64_t>(value, kTagSize + sizeof(uintptr_t));
    if (index >= pictures_.size())
        return false;
    into.Assign(pictures_[index]);
    return true;
}

} // namespace pressel
