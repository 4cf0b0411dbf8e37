// picture/ holds the document's picture values and everything that turns them into
// something to paint: the raster codecs (BMP through canvas/, JPEG, GIF, icon), the GIF
// writer, and the picture source that renders or prepares any graphic, metafiles played
// through metafile/. It includes canvas/, metafile/ and text/; nothing of the drawing
// folders includes it.
//
// A picture value of the document: at most one graphic, kept exactly as the form
// file stores it (class name plus the graphic's own file bytes), with its pixel size.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace pressel {

// The graphic classes a picture can hold, by the names the form files use.
inline constexpr const char *kGraphicBitmap = "TBitmap";
inline constexpr const char *kGraphicMetafile = "TMetafile";
inline constexpr const char *kGraphicJpeg = "TJPEGImage";
inline constexpr const char *kGraphicIcon = "TIcon";
inline constexpr const char *kGraphicGif = "TGIFImage";

bool IsGraphicClass(std::string_view cls);

struct TGraphicSize {
    int Width = 0;
    int Height = 0;
};

// Pixel size of a graphic read from its header (0 by 0 when it cannot be read):
// BMP info or core header; JPEG frame header; GIF logical screen; the first icon
// directory entry; an enhanced metafile's frame (0.01 mm) at 96 pixels per inch, or
// its bounds + 1 when the frame is empty; a placeable metafile's box at 96 per inch.
TGraphicSize GraphicPixelSize(std::string_view cls, std::string_view data);

class TPicture {
public:
    TPicture() = default;
    // Copies the graphic only; the copy has no change handler. Copies share the graphic's
    // bytes, which never change once set (a change replaces them).
    TPicture(const TPicture &other);
    // Same as Assign (reports a change).
    TPicture &operator=(const TPicture &other);

    // Called after every change of the graphic.
    std::function<void()> OnChange;

    const std::string &GraphicClass() const { return class_; }
    // The graphic's own file: a BMP file, an enhanced or a placeable Windows metafile,
    // a JPEG file, an icon file or a GIF file.
    const std::string &Data() const { return data_ ? *data_ : EmptyData(); }
    // The same bytes as held and shared by this picture and its copies (nullptr when empty).
    const std::shared_ptr<const std::string> &SharedData() const { return data_; }
    bool Empty() const { return class_.empty(); }
    // For a metafile: true for an enhanced one, false for a Windows metafile.
    bool Enhanced() const { return enhanced_; }
    int Width() const { return size_.Width; }
    int Height() const { return size_.Height; }

    // Replaces the graphic. An empty class or empty data clears the picture. A Windows
    // metafile without a placeable header gets one (its box from the window extent).
    // Throws std::invalid_argument for a class name that is not a graphic class.
    void SetGraphic(std::string cls, std::string data);
    void Clear();
    void Assign(const TPicture &source);

    bool operator==(const TPicture &other) const {
        return class_ == other.class_ && (data_ == other.data_ || Data() == other.Data());
    }

    // The picture value of a form stream: a short string with the class name, then the
    // data (length-prefixed for bitmaps, metafiles and JPEG images; the rest of the value
    // for icons and GIF images). An empty picture gives just an empty class name.
    std::string EncodeData() const;
    // Reads such a value. An empty or unknown class name gives an empty picture. A length
    // that points past the end of the value throws std::runtime_error("Invalid picture
    // data") and leaves the picture as it was.
    void DecodeData(std::string_view value);

    // Loads a graphic by the file's extension: .bmp, .emf, .wmf, .jpg, .jpeg, .gif, .ico.
    // Throws std::runtime_error "Unknown picture file extension .xyz", "Cannot open file
    // NAME", or "Invalid picture file NAME" when the bytes are not of that kind.
    void LoadFromFile(const std::string &path);
    // Writes the graphic's own file bytes (whatever the extension); an empty picture
    // writes nothing. Throws std::runtime_error "Cannot create file NAME".
    void SaveToFile(const std::string &path) const;

private:
    void Changed();
    static const std::string &EmptyData();

    std::string class_;
    std::shared_ptr<const std::string> data_;
    bool enhanced_ = false;
    TGraphicSize size_;
};

} // namespace pressel
