// split: what the record splitter cuts from a data file with a split template.
#include "Cli.h"

#include "SplitFile/CsvSplit.h"
#include "SplitFile/BatchRun.h"
#include "SplitFile/DataConvert.h"
#include "SplitFile/SplitCut.h"
#include "SplitFile/SplitFile.h"
#include "text/CodePage.h"
#include "text/DataEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace pressel::cli {

// The note counts the records in the sample; a sample under 64 KiB is taken as the whole file,
// anything larger as its first records. Plain-ASCII records are named separately when there are
// any.
std::string MixedEncodingNote(const std::string &file, std::string_view sample) {
    TEncodingCensus c = EncodingCensus(sample);
    bool whole = sample.size() < (1u << 16);
    std::string note = file + " mixes encodings: of its " + (whole ? "" : "first ") +
                       std::to_string(c.Lines) + " records, " + std::to_string(c.Utf8) +
                       " are UTF-8 and " + std::to_string(c.Other) + " " +
                       CodePage::System().IconvName();
    if (c.Ascii > 0)
        note += " (" + std::to_string(c.Ascii) + " plain ASCII)";
    return note + "; each record is read in its own encoding";
}

int CmdSplit(int argc, char **argv) {
    Args a = Args::Parse(argc, argv, 2, {"template", "data-encoding"}, {});
    if (a.help) {
        std::cout
            << "usage: pressel-cli split DATA --template T.sft [--data-encoding "
               "auto|gbk|gb18030|utf-8]\n\nPrints the items of every group of records "
               "(in UTF-8), one group a line, items separated by tabs, and REJECTED for a "
               "group the template rejects or whose records hold a character the document "
               "code page lacks, bytes not valid in their encoding, a NUL byte or more "
               "than 1 MB (said on stderr). The records are read as --data-encoding "
               "says (auto, the default: UTF-8 when their bytes are valid UTF-8, else "
               "the document code page, record by record when the file mixes the two; "
               "UTF-16 with a byte-order mark is read as such) and converted into the "
               "document code page before they are cut. With a CSV template (SplitType stCsv) a "
               "record may take several lines (a line break inside quotes shows as \\n) "
               "and a header row is not printed.\n";
        return kExitOk;
    }
    auto encoding = ParseDataEncoding(a.Get("data-encoding", "auto"));
    if (!encoding)
        throw UsageError("unknown --data-encoding \"" + a.Get("data-encoding") +
                         "\" (auto, gbk, gb18030 or utf-8)");
    if (a.positional.size() != 1)
        throw UsageError(a.positional.empty() ? "missing argument" : "too many arguments");
    if (!a.Has("template"))
        throw UsageError("missing --template");
    TSplitFile sft(a.Get("template"));
    sft.ReadTemplate();
    TSplitRule rule = sft.Rule();
    // RecordsPerPage is clamped to 1 through TBatchRun::kMaxRecordsPerPage, so a template giving 0
    // still makes one-record groups and the loop below always moves on.
    rule.RecordsPerPage = std::clamp(rule.RecordsPerPage, 1, TBatchRun::kMaxRecordsPerPage);
    // The file is read once, front to back, a group at a time: memory stays at a block of
    // the file and a group, whatever the file's size.
    const std::string &in = a.positional[0];
    TDataLineReader reader(in);
    // When the reader reports UTF-16 input, its records are treated as UTF-8; otherwise the
    // --data-encoding choice is resolved against the reader's sample.
    TDataEncoding enc =
        reader.FromUtf16() ? deUtf8 : ResolveDataEncoding(*encoding, reader.Sample());
    if (enc == deMixed)
        Message(MixedEncodingNote(in, reader.Sample()));
    TDataConverter converter(enc);
    const CodePage &cp = CodePage::System();
    const size_t rpp = static_cast<size_t>(rule.RecordsPerPage);
    std::vector<std::string> group;
    std::string line, out;
    // Writes the buffered output to stdout and fails with errno's text when fwrite writes fewer
    // bytes than asked; the buffer is emptied either way.
    auto flush = [&] {
        if (!out.empty() && std::fwrite(out.data(), 1, out.size(), stdout) != out.size())
            throw std::runtime_error(std::string("Cannot write the standard output: ") +
                                     std::strerror(errno));
        out.clear();
    };
    size_t record = 0;
    // Comma-separated data: a record runs on over the line breaks inside quotes, and a
    // header row is no record but gives the item count of every record.
    const bool csv = rule.SplitType == kCsvSplitType && rule.SplitSeparator.size() == 1;
    const char csvSep = csv ? rule.SplitSeparator[0] : ',';
    // While a quote stays open, the next line is appended after a CR LF; at end of file the record
    // ends as it is.
    auto nextRecord = [&](std::string &r) {
        if (!reader.Next(r))
            return false;
        for (std::string more; csv && CsvQuoteOpenAfter(r, csvSep, false) && reader.Next(more);)
            r += "\r\n" + more;
        return true;
    };
    // The header record is converted as record 0; if conversion fails the raw line is parsed
    // instead, and when it parses, its item count becomes CsvColumns. The header is never counted
    // or printed.
    if (csv && rule.CsvHeader && nextRecord(line)) {
        std::string failure;
        auto header = ConvertRecord(line, 0, &converter, failure);
        if (auto names = ParseCsvItems(header ? *header : line, csvSep))
            rule.CsvColumns = static_cast<int32_t>(names->size());
    }
    for (bool more = true; more;) {
        group.clear();
        std::string failure;
        // A group collects up to rpp records; at end of file more turns false, so a last shorter
        // group is still cut, and an empty one ends the loop.
        while (group.size() < rpp && (more = nextRecord(line))) {
            ++record;
            // A record that fails to convert is named on stderr and kept as an empty string, so
            // the group keeps its size.
            auto converted = ConvertRecord(line, record, &converter, failure);
            if (!converted)
                Message(in + ": " + failure);
            group.push_back(converted ? std::move(*converted) : std::string());
        }
        if (group.empty())
            break;
        std::string text =
            BuildGroupText(TDataLines(group), 0, rule.RecordsPerPage, rule.SplitSeparator);
        // When failure holds text, SplitGroup is not called and the group prints as REJECTED, as
        // it also does when the template rejects it.
        auto items = failure.empty() ? SplitGroup(rule, text) : std::nullopt;
        if (!items) {
            out += "REJECTED\n";
        } else {
            for (size_t i = 0; i < items->size(); ++i) {
                if (i)
                    out += '\t';
                // A line break inside an item shows as \n: one group stays one line.
                std::string item = cp.ToUtf8((*items)[i]);
                for (size_t at; (at = item.find("\r\n")) != std::string::npos;)
                    item.replace(at, 2, "\\n");
                out += item;
            }
            out += '\n';
        }
        // The buffer goes out once it reaches 1 MiB, so output memory stays bounded whatever the
        // file's size.
        if (out.size() >= (1 << 20))
            flush();
    }
    flush();
    // The final fflush and ferror check catch write errors that fwrite left in stdio's buffer.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw std::runtime_error(std::string("Cannot write the standard output: ") +
                                 std::strerror(errno));
    return kExitOk;
}

} // namespace pressel::cli
