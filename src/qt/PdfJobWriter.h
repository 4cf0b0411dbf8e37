// The PDF documents of a print queue's jobs, written from their records with what the run
// prepared once: the fonts' tables read and their glyphs cut out once, texts shaped once
// (a form's fixed texts print on every job), the fonts resolved as the printer's painter
// resolves them. A job's document holds exactly the glyphs it shows (a font program cut
// to them), drawn where Qt's PDF writer draws them; a job with something only that writer
// draws (a turned or underlined text, a picture, an ellipse, a dashed pen, a font without
// TrueType outlines...) is left to it.
#pragma once
#include "JobRecord.h"

#include <functional>
#include <memory>
#include <string>

namespace pressel {

class TPdfJobWriter {
public:
    // For jobs drawn at `resolution` canvas units per inch.
    explicit TPdfJobWriter(int resolution);
    ~TPdfJobWriter();
    TPdfJobWriter(const TPdfJobWriter &) = delete;
    TPdfJobWriter &operator=(const TPdfJobWriter &) = delete;

    int Resolution() const;
    // The canvas texts are measured on while a job is recorded: over a painter of a PDF
    // writer of this resolution, as the printer's own canvas measures them.
    TQtCanvas &Measure();
    // The job as a complete PDF document in out (title in UTF-8); false when the job holds
    // something this writer leaves to Qt's (out is then unspecified).
    bool Write(const TJobRecord &job, const std::string &title, std::string &out);

    // A document written page by page (a long run into one file): Begin, a page at a time,
    // End; TakeBytes hands over what is written so far, in order, and so does `sink`, when
    // given, whenever a good deal has gathered (not while a page is written). `level` is
    // the compression's (zlib's 1 to 9, -1 its default).
    void Begin(const std::string &title, int level, std::function<void(const std::string &)> sink);
    // Writes the page; false when it holds something this writer leaves to Qt's (then
    // nothing of it is written).
    bool AddPage(const TJobRecord &job, const TJobPage &page);
    // A page Qt's writer drew as a one-page document of this layout, taken over whole.
    // Raises std::runtime_error when that document cannot be read.
    void AddForeignPage(const QByteArray &pdf, const QPageLayout &layout);
    void End();
    std::string TakeBytes();
    size_t PendingBytes() const;
    int PagesWritten() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

} // namespace pressel
