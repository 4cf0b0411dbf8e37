/*
 * Turns a 32-bit bitmap into a palette image and then into GIF bytes held in memory. ReduceColors
 * first tries to keep every colour exactly and hands the whole bitmap to MedianCut once a 257th
 * colour appears. MedianCut builds a histogram of 5-bit-per-channel bins, splits the used bins
 * into boxes and maps each bin to its nearest box colour. EncodeGif sizes the GIF colour table to
 * the palette, streams rows to giflib through WriteToString into a std::string, and turns every
 * giflib failure into a std::runtime_error. Alpha is dropped throughout.
 */
#include "picture/GifEncode.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <unordered_map>

namespace pressel {

namespace {

constexpr size_t kMaxColors = 256;

// Alpha is masked off, so pixels that differ only in alpha share one palette entry.
uint32_t Rgb(TPixel32 p) {
    return p & 0xFFFFFFu;
}

int Channel(uint32_t bin, int axis) { // 5-bit red 0, green 1, blue 2 of a 15-bit bin
    return int(bin >> (10 - 5 * axis)) & 31;
}

// Keeps the top 5 bits of each channel, red highest: 0xFF8040 gives red 31, green 16, blue 8 and
// bin 31<<10 | 16<<5 | 8 = 32264.
uint32_t BinOf(uint32_t rgb) {
    return ((rgb >> 19) & 31) << 10 | ((rgb >> 11) & 31) << 5 | ((rgb >> 3) & 31);
}

// Pixel count and channel sums of every pixel falling in one bin, so a bin's mean colour is each
// sum divided by Count.
struct Bin {
    uint64_t Count = 0, R = 0, G = 0, B = 0;
};

// A box is a contiguous slice of keys; splitting a box only reorders and divides its own slice,
// never another box's.
struct Box {
    size_t Begin = 0, End = 0; // range of the used bins
    uint64_t Pixels = 0;
    int Axis = 0, Length = 0; // longest side
};

// Pixels is the sum of the slice's bin counts; Length is the widest channel span, with ties going
// to the lower axis, red before green before blue.
void Measure(Box &box, const std::vector<uint32_t> &keys, const std::vector<Bin> &hist) {
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    box.Pixels = 0;
    for (size_t i = box.Begin; i < box.End; ++i) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], Channel(keys[i], a));
            hi[a] = std::max(hi[a], Channel(keys[i], a));
        }
        box.Pixels += hist[keys[i]].Count;
    }
    box.Length = -1;
    for (int a = 0; a < 3; ++a)
        if (hi[a] - lo[a] > box.Length) {
            box.Length = hi[a] - lo[a];
            box.Axis = a;
        }
}

TIndexedImage MedianCut(const TBitmap32 &b) {
    std::vector<Bin> hist(1 << 15);
    for (int y = 0; y < b.Height(); ++y) {
        const TPixel32 *row = b.Scanline(y);
        for (int x = 0; x < b.Width(); ++x) {
            uint32_t c = Rgb(row[x]);
            Bin &bin = hist[BinOf(c)];
            ++bin.Count;
            bin.R += (c >> 16) & 0xFF;
            bin.G += (c >> 8) & 0xFF;
            bin.B += c & 0xFF;
        }
    }
    std::vector<uint32_t> keys;
    for (uint32_t k = 0; k < hist.size(); ++k)
        if (hist[k].Count)
            keys.push_back(k);
    std::vector<Box> boxes(1);
    boxes[0].End = keys.size();
    Measure(boxes[0], keys, hist);
    // Each pass splits the box with the largest Pixels times Length among those holding more than
    // one bin, until 256 boxes exist or none can be split; ties keep the earlier box.
    while (boxes.size() < kMaxColors) {
        Box *pick = nullptr;
        for (Box &box : boxes)
            if (box.End - box.Begin > 1 && box.Length > 0 &&
                (!pick ||
                 box.Pixels * uint64_t(box.Length) > pick->Pixels * uint64_t(pick->Length)))
                pick = &box;
        if (!pick)
            break;
        int axis = pick->Axis;
        // Only one channel is compared, so bins equal on that channel may end up in either half.
        std::sort(keys.begin() + pick->Begin, keys.begin() + pick->End,
                  [axis](uint32_t a, uint32_t c) { return Channel(a, axis) < Channel(c, axis); });
        // The pixel median, kept off the ends so both halves hold a bin.
        uint64_t half = pick->Pixels / 2, seen = 0;
        size_t cut = pick->Begin + 1;
        // The loop stops before the last bin, so the upper half is never empty. Example: sorted
        // counts 10, 1, 1 give half 6; the first bin already reaches it, so cut is Begin + 1 and
        // the upper box takes the two small bins.
        for (size_t i = pick->Begin; i + 1 < pick->End; ++i) {
            seen += hist[keys[i]].Count;
            cut = i + 1;
            if (seen >= half)
                break;
        }
        Box upper;
        upper.Begin = cut;
        upper.End = pick->End;
        // pick is used only before push_back, which may reallocate boxes.
        pick->End = cut;
        Measure(*pick, keys, hist);
        Measure(upper, keys, hist);
        boxes.push_back(upper);
    }
    TIndexedImage out;
    for (const Box &box : boxes) {
        Bin sum;
        for (size_t i = box.Begin; i < box.End; ++i) {
            const Bin &bin = hist[keys[i]];
            sum.Count += bin.Count;
            sum.R += bin.R;
            sum.G += bin.G;
            sum.B += bin.B;
        }
        uint64_t n = std::max<uint64_t>(sum.Count, 1);
        // Each palette entry is the pixel-weighted mean colour of one box, in box order.
        out.Palette.push_back(uint32_t((sum.R / n) << 16 | (sum.G / n) << 8 | (sum.B / n)));
    }
    // Every used bin's nearest palette colour, measured from the bin's own mean colour.
    std::vector<uint8_t> nearest(hist.size(), 0);
    for (uint32_t k : keys) {
        const Bin &bin = hist[k];
        int r = int(bin.R / bin.Count), g = int(bin.G / bin.Count), bl = int(bin.B / bin.Count);
        int best = 0;
        long bestDistance = -1;
        for (size_t i = 0; i < out.Palette.size(); ++i) {
            uint32_t p = out.Palette[i];
            long dr = r - int(p >> 16), dg = g - int((p >> 8) & 0xFF), db = bl - int(p & 0xFF);
            long d = dr * dr + dg * dg + db * db;
            // Ties keep the lower index; a bin may take another box's colour when that one lies
            // closer to its mean.
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = int(i);
            }
        }
        nearest[k] = uint8_t(best);
    }
    out.Pixels.resize(size_t(b.Width()) * b.Height());
    size_t at = 0;
    for (int y = 0; y < b.Height(); ++y) {
        const TPixel32 *row = b.Scanline(y);
        for (int x = 0; x < b.Width(); ++x)
            out.Pixels[at++] = nearest[BinOf(Rgb(row[x]))];
    }
    return out;
}

// giflib's output callback: appends to the std::string given to EGifOpen and reports every byte as
// written.
int WriteToString(GifFileType *gif, const GifByteType *data, int length) {
    static_cast<std::string *>(gif->UserData)
        ->append(reinterpret_cast<const char *>(data), size_t(length));
    return length;
}

[[noreturn]] void Fail(const std::string &why) {
    throw std::runtime_error("GIF encoding failed: " + why);
}

} // namespace

TIndexedImage ReduceColors(const TBitmap32 &b) {
    TIndexedImage out;
    std::unordered_map<uint32_t, uint8_t> index;
    out.Pixels.resize(size_t(std::max(b.Width(), 0)) * std::max(b.Height(), 0));
    size_t at = 0;
    // Rgb keeps only 24 bits, so this start value never matches and the first pixel always looks
    // up; runs of one colour then skip the hash map.
    uint32_t last = 0xFFFFFFFFu;
    uint8_t lastIndex = 0;
    for (int y = 0; y < b.Height(); ++y) {
        const TPixel32 *row = b.Scanline(y);
        for (int x = 0; x < b.Width(); ++x) {
            uint32_t c = Rgb(row[x]);
            if (c != last) {
                auto it = index.find(c);
                if (it == index.end()) {
                    // A 257th distinct colour drops the partial palette and rebuilds the whole
                    // image by median cut.
                    if (out.Palette.size() == kMaxColors)
                        return MedianCut(b);
                    it = index.emplace(c, uint8_t(out.Palette.size())).first;
                    out.Palette.push_back(c);
                }
                last = c;
                lastIndex = it->second;
            }
            out.Pixels[at++] = lastIndex;
        }
    }
    return out;
}

std::string EncodeGif(const TBitmap32 &bitmap) {
    if (bitmap.Empty())
        Fail("empty image");
    if (bitmap.Width() > 0xFFFF || bitmap.Height() > 0xFFFF)
        Fail("image too large");
    TIndexedImage image = ReduceColors(bitmap);
    // Smallest table of 2^bits entries that holds the palette, at least 2: 3 colours give bits 2
    // and a table of 4 whose last entry stays black.
    int bits = 1;
    while ((size_t(1) << bits) < image.Palette.size())
        ++bits;
    std::vector<GifColorType> colors(size_t(1) << bits, GifColorType{0, 0, 0});
    for (size_t i = 0; i < image.Palette.size(); ++i)
        colors[i] = GifColorType{GifByteType(image.Palette[i] >> 16),
                                 GifByteType(image.Palette[i] >> 8), GifByteType(image.Palette[i])};
    ColorMapObject *map = GifMakeMapObject(int(colors.size()), colors.data());
    if (!map)
        Fail("out of memory");
    std::string out;
    int error = 0;
    GifFileType *gif = EGifOpen(&out, WriteToString, &error);
    if (!gif) {
        GifFreeMapObject(map);
        Fail(GifErrorString(error) ? GifErrorString(error) : "cannot start");
    }
    // Screen and image share the bitmap's size at 0,0, with the global colour map and no
    // interlacing.
    bool ok =
        EGifPutScreenDesc(gif, bitmap.Width(), bitmap.Height(), bits, 0, map) == GIF_OK &&
        EGifPutImageDesc(gif, 0, 0, bitmap.Width(), bitmap.Height(), false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < bitmap.Height(); ++y)
        ok = EGifPutLine(gif, image.Pixels.data() + size_t(y) * bitmap.Width(), bitmap.Width()) ==
             GIF_OK;
    // The line error is read before EGifCloseFile, after which gif is no longer touched.
    int lineError = ok ? 0 : gif->Error;
    int closeError = 0;
    bool closed = EGifCloseFile(gif, &closeError) == GIF_OK;
    GifFreeMapObject(map);
    if (!ok || !closed) {
        // Whichever step failed supplies the message.
        const char *why = GifErrorString(ok ? closeError : lineError);
        Fail(why ? why : "write error");
    }
    return out;
}

} // namespace pressel
