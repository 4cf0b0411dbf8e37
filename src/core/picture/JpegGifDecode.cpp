// JPEG (libjpeg-turbo) and GIF (giflib) decoding for PictureDecode.h.
#include "picture/PictureDecode.h"

#include "canvas/Bytes.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>

namespace pressel {

namespace {

// Longest side either decoder accepts, 65536 pixels.
constexpr int kMaxSide = 1 << 16;
constexpr int kMaxScans = 1000; // progressive files with endless scans would take forever

// pub comes first so the jpeg_error_mgr pointer that libjpeg hands back can be cast to the whole
// struct to reach jump.
struct TJpegError {
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// Installed as error_exit and also called by JpegProgress; it never returns to its caller.
void JpegErrorExit(j_common_ptr cinfo) {
    // Never exit(): unwind to DecodeJpegInto, which frees the decoder and fails.
    longjmp(reinterpret_cast<TJpegError *>(cinfo->err)->jump, 1);
}

// Installed as output_message so libjpeg prints no warnings or traces.
void JpegSilent(j_common_ptr) {}

// libjpeg calls this while decoding; once the scan being read passes kMaxScans, decoding aborts
// through the same longjmp as an error.
void JpegProgress(j_common_ptr cinfo) {
    auto *d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->is_decompressor && d->input_scan_number > kMaxScans)
        JpegErrorExit(cinfo);
}

// Separate from DecodeJpeg so that no object with a destructor lives in the frame that
// longjmp returns to; rows is owned by the caller.
bool DecodeJpegInto(std::string_view file, TBitmap32 &out, std::vector<uint8_t> &rows) {
    jpeg_decompress_struct cinfo;
    TJpegError err;
    jpeg_progress_mgr progress;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
    err.pub.output_message = JpegSilent;
    // setjmp returns nonzero only when an error longjmps back; the decoder is destroyed there and
    // the half-written bitmap is dropped by DecodeJpeg, which assigns out only on success.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Created after setjmp so a failure during creation unwinds to the same cleanup.
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = JpegProgress;
    cinfo.progress = &progress;
    // Caps libjpeg's working memory at 512 MiB.
    cinfo.mem->max_memory_to_use = 512L << 20;
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(file.data()),
                 static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Sizes are refused before any pixel memory is allocated, and so is a file too small for the
    // pixel count it claims.
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > kMaxSide ||
        cinfo.image_height > kMaxSide ||
        int64_t(cinfo.image_width) * cinfo.image_height > TBitmap32::kMaxPixels ||
        // Every 8 x 8 block of every component takes at least one bit.
        !TBitmap32::Plausible(int64_t(cinfo.image_width) * cinfo.image_height, file.size(), 4096)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // CMYK and YCCK come out as four CMYK bytes, everything else through libjpeg-turbo's BGRA
    // output, so rows always holds four bytes per pixel.
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    const int w = int(cinfo.output_width), h = int(cinfo.output_height);
    out.SetSize(w, h); // cannot throw: the size was checked above
    rows.resize(size_t(w) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        JSAMPROW row = rows.data();
        // A short read ends the loop; rows not reached keep what SetSize put there.
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            break;
        TPixel32 *dst = out.Scanline(y);
        for (int x = 0; x < w; ++x) {
            const uint8_t *p = &rows[size_t(x) * 4];
            // Inverted bytes already hold 255 minus ink, so scaling by k/255 gives RGB: C=255,
            // M=128, Y=0 with K=128 give R 128, G 128*128/255 = 64, B 0, that is 0xFF804000.
            if (cmyk) { // Adobe files store CMYK inverted
                const unsigned k = p[3];
                dst[x] = 0xFF000000u | ((p[0] * k / 255) << 16) | ((p[1] * k / 255) << 8) |
                         (p[2] * k / 255);
            } else {
                // Bytes B, G, R, A are repacked as opaque 0xFFRRGGBB.
                dst[x] = 0xFF000000u | (p[2] << 16) | (p[1] << 8) | p[0];
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Read cursor that GifRead advances over the file bytes.
struct TGifSource {
    std::string_view data;
    size_t pos = 0;
};

int GifRead(GifFileType *gif, GifByteType *buf, int length) {
    auto *src = static_cast<TGifSource *>(gif->UserData);
    if (length <= 0)
        return 0;
    // When fewer than length bytes remain, only those are copied; at the end 0 is returned.
    const size_t n = std::min(size_t(length), src->data.size() - src->pos);
    std::memcpy(buf, src->data.data() + src->pos, n);
    src->pos += n;
    return int(n);
}

bool DecodeGifInto(GifFileType *gif, TBitmap32 &out) {
    // Set by the most recent graphic control extension before the image; -1 means no transparent
    // index.
    int transparent = -1;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return false;
        if (type == TERMINATE_RECORD_TYPE)
            return false; // no image at all
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR)
                return false;
            // In that first sub-block byte 0 is its length, bit 0 of byte 1 the transparency flag
            // and byte 4 the transparent index.
            if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4)
                transparent = (ext[1] & 1) ? ext[4] : -1;
            // Remaining sub-blocks are read and discarded until giflib returns null.
            while (ext)
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR)
                    return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            return false;
        if (DGifGetImageDesc(gif) == GIF_ERROR)
            return false;
        const GifImageDesc &desc = gif->Image;
        // A local colour map wins over the global one; with neither the file is refused.
        const ColorMapObject *map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!map || !map->Colors || desc.Width <= 0 || desc.Height <= 0 || desc.Width > kMaxSide ||
            desc.Height > kMaxSide)
            return false;
        int w = gif->SWidth, h = gif->SHeight;
        if (w <= 0 || h <= 0) { // no logical screen: the frame is the picture
            w = desc.Left + desc.Width;
            h = desc.Top + desc.Height;
        }
        // One code of at most 12 bits stands for at most 4096 pixels; the screen around the
        // frame counts against the same bound.
        const auto *src = static_cast<const TGifSource *>(gif->UserData);
        // Bytes giflib has not yet read, which must be enough for both the whole screen and the
        // frame.
        const size_t left = src->data.size() - src->pos;
        if (w > kMaxSide || h > kMaxSide || int64_t(w) * h > TBitmap32::kMaxPixels ||
            !TBitmap32::Plausible(int64_t(w) * h, left, 16384) ||
            !TBitmap32::Plausible(int64_t(desc.Width) * desc.Height, left, 16384))
            return false;
        out.SetSize(w, h, 0x00FFFFFF); // uncovered area transparent
        std::vector<GifPixelType> line(size_t(desc.Width));
        // Example: an interlaced frame of 5 rows is read as rows 0, 4, 2, 1, 3.
        std::vector<int> order; // row of each line read, interlaced in four passes
        if (desc.Interlace) {
            static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < desc.Height; y += step[pass])
                    order.push_back(y);
        } else {
            for (int y = 0; y < desc.Height; ++y)
                order.push_back(y);
        }
        for (int row : order) {
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                return false;
            const int y = desc.Top + row;
            // Rows outside the screen are still read from giflib, so the stream stays in step, but
            // are dropped.
            if (y < 0 || y >= h)
                continue;
            for (int x = 0; x < desc.Width; ++x) {
                const int px = desc.Left + x, index = line[size_t(x)];
                // Skipped pixels, whether off-screen, transparent or indexing past the map, keep
                // the transparent fill.
                if (px < 0 || px >= w || index == transparent || index >= map->ColorCount)
                    continue;
                const GifColorType &c = map->Colors[index];
                out.SetPixel(px, y, 0xFF000000u | (c.Red << 16) | (c.Green << 8) | c.Blue);
            }
        }
        // Only the first image is decoded; later frames are never read.
        return true;
    }
}

} // namespace

// Decodes into a local bitmap so out changes only on success; rows lives here because
// DecodeJpegInto's frame must hold no object with a destructor.
bool DecodeJpeg(std::string_view file, TBitmap32 &out) {
    TBitmap32 bitmap;
    std::vector<uint8_t> rows;
    if (!DecodeJpegInto(file, bitmap, rows))
        return false;
    out = std::move(bitmap);
    return true;
}

bool DecodeGif(std::string_view file, TBitmap32 &out) {
    TGifSource src{file};
    int error = 0;
    GifFileType *gif = DGifOpen(&src, GifRead, &error);
    if (!gif)
        return false;
    TBitmap32 bitmap;
    bool ok = false;
    // Exceptions from SetSize or vector allocation are caught so DGifCloseFile still runs.
    try {
        ok = DecodeGifInto(gif, bitmap);
    } catch (const std::exception &) {
        ok = false;
    }
    DGifCloseFile(gif, &error);
    if (ok)
        out = std::move(bitmap);
    return ok;
}

} // namespace pressel
