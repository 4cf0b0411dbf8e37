// list: a tab-separated text file printed as a list (column headers, rows, a shaded header
// band, optional grid lines) through the list view printer, into a PDF or on a queue.
#include "Cli.h"

#include "QtPrinter.h"
#include "kpclasses/KPEngine.h"
#include "kpclasses/KPForm.h"
#include "kpclasses/KPObject.h"
#include "kpclasses/Paint.h"
#include "kplistview/ListViewPrinter.h"
#include "text/CodePage.h"
#include "text/DataEncoding.h"
#include "text/StringList.h"
#include "text/TextHelpers.h"

#include <algorithm>
#include <iostream>

namespace pressel::cli {

namespace {

// Pairs a lower-case paper name with the printer paper code that the list printer is given.
struct TPaperName {
    const char *name;
    int32_t code; // the printer's paper code
};
constexpr TPaperName kPapers[] = {{"letter", 1}, {"legal", 5}, {"a3", 8}, {"a4", 9}, {"a5", 11}};

// The name is lowered before comparing, so "A4" and "a4" both give 9; any other name is a usage
// error.
int32_t ParsePaper(const std::string &s) {
    for (const auto &p : kPapers)
        if (AsciiLower(s) == p.name)
            return p.code;
    throw UsageError("unknown paper \"" + s + "\" (letter, legal, a3, a4 or a5)");
}

// Always returns at least one field: "" gives one empty field, and "a,,b," gives "a", "", "b" and
// "".
std::vector<std::string> SplitAt(std::string_view s, char sep) {
    std::vector<std::string> r;
    size_t from = 0;
    for (;;) {
        size_t at = s.find(sep, from);
        // For the last field the length is npos, so substr takes the rest of the string.
        r.emplace_back(s.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos)
            return r;
        from = at + 1;
    }
}

// Case does not matter, and the one-letter forms and both spellings of center are accepted;
// anything else is a usage error.
TkpAlignment ParseAlignment(const std::string &s) {
    std::string a = AsciiLower(s);
    if (a == "l" || a == "left")
        return kpLeft;
    if (a == "r" || a == "right")
        return kpRight;
    if (a == "c" || a == "center" || a == "centre")
        return kpCentered;
    throw UsageError("unknown alignment \"" + s + "\" (left, right or center)");
}

// The lines of the file, each converted into the document code page: LF, CR LF or CR end
// a line; a last empty line is no row.
std::vector<std::string> ReadRows(const std::string &path, const TDataEncodingChoice &choice,
                                  std::string &encodingUsed) {
    std::string bytes = ReadFileBytes(path);
    std::string_view text(bytes);
    // Only the first 64 KiB (1 << 16 bytes) are used to decide the encoding when the choice is
    // auto.
    TDataEncoding enc = ResolveDataEncoding(choice, text.substr(0, 1 << 16));
    if (enc == deUtf8)
        text.remove_prefix(Utf8BomLength(text));
    TDataConverter convert(enc);
    encodingUsed = DataEncodingName(enc);
    std::vector<std::string> rows;
    size_t lineNo = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        ++lineNo;
        TConvertFailure failure;
        // A line that cannot be converted stops the read, naming file and line; the
        // --data-encoding hint is added only when the input bytes themselves were invalid.
        auto converted = convert.Convert(line, &failure);
        if (!converted)
            throw std::runtime_error(
                path + ":" + std::to_string(lineNo) + ": " +
                failure.Describe(DataEncodingName(enc), CodePage::System().IconvName()) +
                (failure.InvalidInput ? " (choose the file's encoding with --data-encoding)" : ""));
        rows.push_back(std::move(*converted));
        // Skips one line ending: a CR, then an LF only if it came right after that CR or stands
        // alone (pos == end). So "a\r\nb" gives "a" and "b", "a\n\nb" gives "a", "" and "b", and a
        // final line ending adds no row because the loop stops at the end.
        pos = end;
        if (pos < text.size() && text[pos] == '\r')
            ++pos;
        if (pos < text.size() && text[pos] == '\n' && (pos == end || text[pos - 1] == '\r'))
            ++pos;
    }
    return rows;
}

} // namespace

int CmdList(int argc, char **argv) {
    Args a = Args::Parse(argc, argv, 2,
                         {"pdf", "printer", "title", "paper", "widths", "align", "data-encoding"},
                         {"landscape", "grid", "no-header"});
    if (a.help) {
        std::cout
            << "usage: pressel-cli list DATA (--pdf OUT | --printer NAME) [--title T] "
               "[--paper letter|legal|a3|a4|a5] [--landscape] [--grid] [--no-header] "
               "[--widths W,...] [--align left|right|center,...] "
               "[--data-encoding auto|gbk|gb18030|utf-8]\n\n"
               "Prints the tab-separated text file DATA as a list: its first line holds the "
               "column headers (--no-header: every line is a row), every further line a row. "
               "The columns are as wide as their widest text unless --widths gives their "
               "widths in pixels of 1/96 inch; columns that do not fit across the paper go on "
               "pages of their own, rows that do not fit down it on the next pages. Every page "
               "carries the title T (default: the file's name), the page and the columns it "
               "shows, and the time the list was made. --paper (default a4) and --landscape "
               "choose the sheet, --grid draws grid lines. The file may be GBK, GB18030 or "
               "UTF-8 (with or without byte-order mark); --data-encoding says which when the "
               "bytes do not (auto, the default: UTF-8 when they are valid UTF-8, else the "
               "document code page). A row with more texts than columns is printed without "
               "the extra texts and named on stderr. Exit status 1 when the list has no rows "
               "or cannot be printed.\n";
        return kExitOk;
    }
    if (a.positional.size() != 1)
        throw UsageError(a.positional.empty() ? "missing argument" : "too many arguments");
    // Equal answers mean both or neither of the two outputs were given; exactly one is required.
    if (a.Has("pdf") == a.Has("printer"))
        throw UsageError("give either --pdf OUT or --printer NAME");
    if (a.Has("pdf") && a.Get("pdf").empty())
        throw UsageError("option --pdf needs a file name");
    // An unknown encoding name gives an empty result and a usage error naming the accepted values.
    auto choice = ParseDataEncoding(a.Get("data-encoding", "auto"));
    if (!choice)
        throw UsageError("unknown --data-encoding \"" + a.Get("data-encoding") +
                         "\" (auto, gbk, gb18030 or utf-8)");
    int32_t paper = ParsePaper(a.Get("paper", "a4"));
    std::vector<int32_t> widths;
    // Every comma-separated field must be an int32 of at least 1, so "100,,80" fails on the empty
    // field; columns beyond the list given are measured instead, and extra widths are ignored.
    if (a.Has("widths"))
        for (const std::string &w : SplitAt(a.Get("widths"), ',')) {
            auto v = TryStrToInt32(w);
            if (!v || *v < 1)
                throw UsageError("option --widths needs widths above 0, not \"" + w + "\"");
            widths.push_back(*v);
        }
    std::vector<TkpAlignment> aligns;
    if (a.Has("align"))
        for (const std::string &s : SplitAt(a.Get("align"), ','))
            aligns.push_back(ParseAlignment(s));

    const std::string &in = a.positional[0];
    std::string encoding;
    std::vector<std::string> lines = ReadRows(in, *choice, encoding);
    const CodePage &cp = CodePage::System();

    TListView view;
    view.GridLines = a.Has("grid");
    size_t first = 0;
    std::vector<std::string> headers;
    // Without a header line, there are as many columns as the most fields on any line, all with
    // empty captions; a file with no lines yields no columns and no rows, which fails below.
    if (!a.Has("no-header") && !lines.empty()) {
        headers = SplitAt(lines[0], '\t');
        first = 1;
    } else {
        size_t columns = 0;
        for (const std::string &l : lines)
            columns = std::max(columns, SplitAt(l, '\t').size());
        headers.resize(columns);
    }
    for (size_t k = first; k < lines.size(); ++k) {
        std::vector<std::string> cells = SplitAt(lines[k], '\t');
        // The extra texts are named on stderr but still stored in the item; k + 1 is the 1-based
        // file line, because k counts the header line too.
        if (cells.size() > headers.size())
            Message(in + ":" + std::to_string(k + 1) + ": " + std::to_string(cells.size()) +
                    " texts, but the list has " + std::to_string(headers.size()) +
                    " columns: the rest is not printed");
        TListItem item;
        // cells[0] always exists because SplitAt returns at least one field, so an empty line
        // becomes a row with an empty caption.
        item.Caption = cells[0];
        item.SubItems.assign(cells.begin() + 1, cells.end());
        view.Items.push_back(std::move(item));
    }
    if (view.Items.empty())
        throw std::runtime_error(in + ": the list has no rows; nothing was printed");

    TKPEngine engine;
    engine.NewForm();
    // The list is measured in the font its texts are printed in.
    TKPText *model = engine.Form()->DefaultText();
    // The list font is taken from the form's default text at its font height, and the same font is
    // set on the measuring canvas below.
    view.Font = ObjectFont(*model, model->FontHeight());
    TCanvas *measure = engine.Form()->MeasureCanvas();
    for (size_t c = 0; c < headers.size(); ++c) {
        TListColumn column;
        column.Caption = headers[c];
        column.Alignment = c < aligns.size() ? aligns[c] : kpLeft;
        if (c < widths.size()) {
            column.Width = widths[c];
        } else {
            // A measured column is 4 pixels wider than its widest text, caption included, and at
            // least 20: a widest text of 90 gives 94, an empty column 20, and so does a form
            // without a measuring canvas.
            int32_t w = 0;
            if (measure) {
                measure->Font = view.Font;
                w = measure->TextWidth(column.Caption);
                for (const TListItem &item : view.Items) {
                    // Column 0 is the caption and column c is SubItems[c - 1]; a row too short for
                    // column c has no text there and is not measured.
                    const std::string *text = c == 0                         ? &item.Caption
                                              : c - 1 < item.SubItems.size() ? &item.SubItems[c - 1]
                                                                             : nullptr;
                    if (text)
                        w = std::max(w, measure->TextWidth(*text));
                }
            }
            column.Width = std::max(w + 4, 20);
        }
        view.Columns.push_back(column);
    }

    // Checked before the printer is created, so a PDF path naming the data file is refused before
    // anything is written.
    RefuseInputAsOutput(a.Get("pdf"), {in});
    auto printer = a.Has("pdf") ? TQtPrinterBackend::ToPdf(a.Get("pdf"))
                                : TQtPrinterBackend::ToPrinter(a.Get("printer"));
    // Errors raised while claiming the printer are reported as page printing errors.
    try {
        printer->Claim();
    } catch (const std::exception &e) {
        throw std::runtime_error(std::string("Error printing page: ") + e.what());
    }
    // The backend stays installed for the rest of the command, while the list is printed.
    TScopedPrinterBackend installed(printer.get());
    TkpListViewPrinter list;
    list.Engine = &engine;
    list.View = &view;
    // The default title is the part of the path after the last '/', for example "list.txt" from
    // "data/list.txt"; both it and --title are converted from UTF-8 into the system code page.
    std::string base = in.substr(in.find_last_of('/') == std::string::npos ? 0 : in.rfind('/') + 1);
    list.Title = a.Has("title") ? cp.FromUtf8(a.Get("title")) : cp.FromUtf8(base);
    list.PrinterPaper = paper;
    list.PrinterOrientation = a.Has("landscape") ? kpLandscape : kpPortrait;
    try {
        list.Print();
    } catch (const EPrintError &e) {
        throw std::runtime_error(e.Describe());
    }
    // The summary goes to stderr after printing, with the page count taken from the engine.
    std::cerr << "pressel-cli: " << view.Items.size() << " rows in " << view.Columns.size()
              << " columns on " << engine.PageCount() << " pages (" << encoding << " data)\n";
    return kExitOk;
}

} // namespace pressel::cli
