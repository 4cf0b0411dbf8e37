// TKP6toPDFConverter: writes every page of an engine's form as a PDF 1.2 document of its
// own making (base-14 fonts and a predefined Chinese CID font for multi-byte text, one
// deflated content stream per page, RGB image objects).
#pragma once
#include "kpclasses/KPEngine.h"

#include <string>
#include <vector>

namespace pressel {

// The objects of a page by kind, each in the page's order.
struct TPageKinds {
    explicit TPageKinds(const TKPPage &page);
    std::vector<TKPFrame *> Frames;
    std::vector<TKPLine *> Lines;
    std::vector<TKPLogo *> Logos; // barcodes included
    std::vector<TKPText *> Texts;
    std::vector<TKPField *> Fields;
};

class TKP6toPDFConverter {
public:
    TKP6toPDFConverter();

    std::string Author, Title, Subject;
    std::string Creator = "Pressel";
    std::string Producer = "Pressel";
    // Day count for the information dictionary; 0 means the time of saving.
    double CreationDate = 0;
    // Written as PDF comments after the header.
    std::vector<std::string> CommentLines;

    // Builds the header, the fonts and all pages in memory, each page at its own size at
    // the form's PixelsPerInch. Throws EKPError "Maximum pages not set!" for a form without
    // pages, "Page width is zero" (or "Page height is zero") for a page without area and
    // "Invalid picture data" for a picture whose graphic cannot be read; nothing is
    // written to any file then.
    void Convert(TKPEngine *engine);
    // Finishes the document and writes it through a temporary file renamed into place;
    // nothing happens unless Convert ran since the last save.
    void SaveToFile(const std::string &fileName);
    // The finished document ("" unless Convert ran since the last save).
    std::string SaveToString();

    // Time-zone suffix of the creation date, taken from the system at construction.
    std::string TimeZoneSuffix;

    // Largest image a picture object is sampled into; bigger objects get a smaller image
    // stretched over the same box.
    int64_t MaxImagePixels = int64_t(1) << 24;

private:
    void WriteLine(std::string_view s);
    void BeginObject();
    void WriteHeader();
    void WritePage(TKPPage *page);
    std::string PageContent(const TPageKinds &page, int firstImage) const;
    void WriteStreamObject(const std::string &dict, const std::string &data);
    void WriteImage(const TKPLogo &logo, int number);
    void Finish();

    TKPEngine *engine_ = nullptr;
    int resolution_ = 96;
    int pageWidth_ = 612, pageHeight_ = 792, topLine_ = 791;
    double scale_ = 0.75;
    int pageCount_ = 0;
    int nextObject_ = 1;
    int imageCount_ = 0;
    int pageTreeNumber_ = 0;
    std::vector<size_t> offsets_;
    std::vector<int> pageContentNumbers_;
    std::vector<int> pageImageCounts_;
    std::string output_;
    bool ready_ = false;
    bool wide_ = false; // the document draws multi-byte text: the Chinese font is written

    // The same graphic at the same size (a logo on every page) is deflated once.
    struct ImageCache {
        const void *data = nullptr;
        std::string cls, bytes;
        int w = 0, h = 0, pw = 0, ph = 0;
        std::string deflated;
    } imageCache_;
};

} // namespace pressel
