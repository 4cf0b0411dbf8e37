/*
 * Reads comma-separated data. Separators are named and looked up by name. CsvQuoteOpenAfter
 * follows whether a line ends inside a quoted item, which lets CsvRecordTexts join file lines into
 * records across quoted line breaks. Parse cuts one record's text into items. SplitCsv and
 * CsvRejectionReason run the same checks in the same order on a parsed group: exact item count,
 * then the item count of each record. The reason text thus names the check that rejected the
 * group.
 */
#include "SplitFile/CsvSplit.h"

#include "text/CodePage.h"

#include <cctype>

namespace pressel {

namespace {

std::string Lower(std::string_view s) {
    // Lowers ASCII letters only; the byte goes through unsigned char, since tolower needs values
    // in that range.
    std::string r(s);
    for (char &c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

enum TCsvFault { cfNone, cfOpenQuote };

// Parses text into items; the quote, separator and line-break bytes are ASCII and never
// the trail byte of a double-byte character of the code pages we read, so a byte walk is
// safe.
TCsvFault Parse(std::string_view text, char sep, TSplitItems &items) {
    // Each turn of the loop reads one item, so text "a,\"b\"\"c\"," gives "a", "b\"c" and "", and
    // an empty text gives one empty item.
    items.clear();
    std::string item;
    size_t i = 0;
    const size_t n = text.size();
    for (;;) {
        item.clear();
        // A quote opens a quoted item only at the item's first byte. A quote later in an unquoted
        // item is kept as an ordinary byte.
        if (i < n && text[i] == '"') {
            ++i;
            bool closed = false;
            while (i < n) {
                char c = text[i];
                if (c == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                if (c == '\r' || c == '\n') {
                    // A break inside quotes is one line break of the item, written CR LF as
                    // the form's texts keep them.
                    item += "\r\n";
                    i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
                    continue;
                }
                item += c;
                ++i;
            }
            // An unclosed quote fails the whole parse; the items read so far are left in items.
            if (!closed)
                return cfOpenQuote;
            // Anything between the closing quote and the separator is kept as it stands.
            while (i < n && text[i] != sep)
                item += text[i++];
        } else {
            while (i < n && text[i] != sep)
                item += text[i++];
        }
        items.push_back(item);
        if (i >= n)
            return cfNone;
        ++i; // the separator: another item follows, empty when the text ends here
    }
}

// The item counts of the records of a group (split at the record marker items).
std::vector<size_t> RecordCounts(const TSplitItems &items) {
    const std::string &marker = NextRecordMarker();
    // The counts start with one record, and each marker item starts the next, e.g. a,b,marker,c,d
    // gives {2, 2}. Marker items count in no record.
    std::vector<size_t> counts(1, 0);
    for (const std::string &it : items) {
        if (it == marker)
            counts.push_back(0);
        else
            ++counts.back();
    }
    return counts;
}

} // namespace

std::string CsvSeparatorName(std::string_view separator) {
    // Tab is shown by its name, any other separator as its own character.
    if (separator == "\t")
        return "Tab";
    return std::string(separator);
}

std::optional<std::string> CsvSeparatorFromName(std::string_view name) {
    std::string l = Lower(name);
    // Names match ignoring case, and the tab character itself is also taken as a tab.
    if (l == "tab" || name == "\t")
        return std::string("\t");
    if (l == "comma")
        return std::string(",");
    if (l == "semicolon")
        return std::string(";");
    // Any other single ASCII byte serves as a separator, except the quote and the line-break
    // bytes, which the parse and line joining use themselves.
    if (name.size() == 1 && name[0] != '"' && name[0] != '\r' && name[0] != '\n' &&
        static_cast<unsigned char>(name[0]) < 0x80)
        return std::string(name);
    return std::nullopt;
}

bool CsvQuoteOpenAfter(std::string_view line, char sep, bool open) {
    // A quote opens an item only right after a separator or at the line start. A line that starts
    // inside quotes has no item start until its next separator.
    bool itemStart = !open;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (open) {
            // A doubled quote inside quotes is an escaped quote and keeps the item open, so
            // "a,\"b\"\"" ends open.
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"')
                    ++i;
                else
                    open = false;
            }
        } else if (c == sep) {
            itemStart = true;
        } else {
            if (c == '"' && itemStart)
                open = true;
            itemStart = false;
        }
    }
    return open;
}

std::vector<std::string> CsvRecordTexts(const TDataLines &lines, char sep) {
    std::vector<std::string> records;
    for (size_t i = 0; lines.Has(i); ++i) {
        std::string_view first = lines[i];
        bool open = CsvQuoteOpenAfter(first, sep, false);
        if (!open) {
            records.emplace_back(first);
            continue;
        }
        std::string record(first);
        const char *end = first.data() + first.size();
        while (open && lines.Has(i + 1)) {
            std::string_view next = lines[++i];
            // Lines that follow each other in the file keep the break between them as read.
            ptrdiff_t gap = next.data() - end;
            // When the next line's bytes start one or two bytes after the previous line's end and
            // those bytes are all CR or LF, they are kept. Otherwise CR LF is put between the
            // lines.
            std::string_view between(end, gap > 0 && gap <= 2 ? static_cast<size_t>(gap) : 0);
            bool asRead =
                !between.empty() && between.find_first_not_of("\r\n") == std::string_view::npos;
            record += asRead ? std::string(between) : std::string("\r\n");
            record += next;
            end = next.data() + next.size();
            open = CsvQuoteOpenAfter(next, sep, true);
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::optional<TSplitItems> ParseCsvItems(std::string_view text, char sep) {
    TSplitItems items;
    if (Parse(text, sep, items) != cfNone)
        return std::nullopt;
    return items;
}

std::optional<TSplitItems> SplitCsv(std::string_view text, char sep, int32_t minItemNumber,
                                    int32_t columns) {
    TSplitItems items;
    if (Parse(text, sep, items) != cfNone)
        return std::nullopt;
    // A positive item number from the template asks for exactly that many items in the group, not
    // at least that many.
    if (minItemNumber > 0 && items.size() != static_cast<size_t>(minItemNumber))
        return std::nullopt;
    if (columns > 0) {
        // Each record of the group, split at the record markers, must hold exactly as many items
        // as the header row has columns.
        for (size_t c : RecordCounts(items))
            if (c != static_cast<size_t>(columns))
                return std::nullopt;
    }
    return items;
}

std::string CsvRejectionReason(std::string_view text, char sep, int32_t minItemNumber,
                               int32_t columns) {
    TSplitItems items;
    // The checks follow SplitCsv's order, so the first check that would reject the group gives the
    // reason. An empty reason means SplitCsv accepts the text.
    if (Parse(text, sep, items) != cfNone)
        return "a quoted item is not closed";
    if (minItemNumber > 0 && items.size() != static_cast<size_t>(minItemNumber))
        return "the group has " + std::to_string(items.size()) + " items, the template asks for " +
               std::to_string(minItemNumber);
    if (columns > 0) {
        for (size_t c : RecordCounts(items))
            if (c != static_cast<size_t>(columns))
                return "a record has " + std::to_string(c) + " items, the header row has " +
                       std::to_string(columns);
    }
    return "";
}

} // namespace pressel
