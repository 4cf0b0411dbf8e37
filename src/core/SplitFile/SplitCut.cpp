/*
 * Cuts group texts into items by byte ranges, by a separator, or through the CSV splitter, and
 * words why a rule rejects a text. TBoundaries marks character starts in the system code page once
 * per text, so a cut or a separator match never lands inside a multi-byte character.
 * BuildGroupText joins a page's records with the cached marker before they are cut, and the offset
 * converters map byte offsets to UTF-16 positions and back.
 */
#include "SplitFile/SplitCut.h"

#include "SplitFile/CsvSplit.h"

#include "text/CodePage.h"
#include "text/TextHelpers.h"

#include <algorithm>

namespace pressel {

namespace {

// Character boundaries of a text in the system code page, found in one walk.
class TBoundaries {
public:
    // An all-ASCII text needs no table, since every byte starts a character; otherwise each start
    // is marked by CharLen, and a length of 0 moves one byte, so the walk ends and such a byte
    // counts as a character of its own.
    explicit TBoundaries(std::string_view text) : n_(text.size()) {
        ascii_ = std::all_of(text.begin(), text.end(),
                             [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii_)
            return;
        start_.assign(n_ + 1, 0);
        const CodePage &cp = CodePage::System();
        for (size_t i = 0; i < n_;) {
            start_[i] = 1;
            size_t len = cp.CharLen(text, i);
            i += len ? len : 1;
        }
        start_[n_] = 1;
    }
    // Any position past the text is a boundary only when it is exactly the end.
    bool IsStart(size_t pos) const { return pos >= n_ ? pos == n_ : (ascii_ || start_[pos]); }
    // The first boundary at or after pos.
    size_t Ceil(size_t pos) const {
        if (pos >= n_)
            return n_;
        while (!IsStart(pos))
            ++pos;
        return pos;
    }

private:
    size_t n_;
    bool ascii_ = true;
    std::vector<unsigned char> start_;
};

size_t FindOnBoundary(std::string_view text, std::string_view what, size_t from,
                      const TBoundaries &b) {
    if (what.empty())
        return std::string_view::npos;
    while (from <= text.size()) {
        size_t f = text.find(what, from);
        if (f == std::string_view::npos)
            return f;
        // In a double-byte code page a separator byte may equal the trailing byte of a character;
        // such a match is passed over and the search goes on one byte later.
        if (b.IsStart(f) && b.IsStart(f + what.size()))
            return f;
        from = f + 1;
    }
    return std::string_view::npos;
}

// UTF-16 units of the character at text[pos..pos+len).
size_t Utf16Units(std::string_view ch) {
    // Counts lead bytes of the UTF-8 form; a lead byte of 0xF0 or above starts a four-byte
    // sequence, which is a surrogate pair in UTF-16, so it counts 2.
    if (ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x80)
        return 1;
    std::string u = CodePage::System().ToUtf8(ch);
    size_t units = 0;
    for (unsigned char c : u) {
        if ((c & 0xC0) != 0x80)
            units += c >= 0xF0 ? 2 : 1;
    }
    return units;
}

} // namespace

const std::string &NextRecordMarker() {
    // Cached per code page: building a group must not open a converter every time.
    thread_local std::string cachedFor, marker;
    const CodePage &cp = CodePage::System();
    // Keyed by the iconv name, so a change of system code page rebuilds the marker instead of
    // reusing the old bytes.
    if (marker.empty() || cachedFor != cp.IconvName()) {
        marker = cp.FromUtf8("{下一条}");
        cachedFor = cp.IconvName();
    }
    return marker;
}

std::string BuildGroupText(const TDataLines &lines, size_t first, int recordsPerPage,
                           std::string_view separator) {
    std::string text;
    if (!lines.Has(first))
        return text;
    const std::string &marker = NextRecordMarker();
    for (int i = 0; i < recordsPerPage; ++i) {
        if (i > 0) {
            text += separator;
            text += marker;
            text += separator;
        }
        size_t k = first + static_cast<size_t>(i);
        text += lines[lines.Has(k) ? k : first];
    }
    return text;
}

std::optional<TSplitItems> SplitByLength(std::string_view text,
                                         const std::vector<std::string> &starts,
                                         const std::vector<std::string> &lengths,
                                         int32_t minLineLength) {
    // The length test comes before any start or length is parsed.
    if (static_cast<int64_t>(text.size()) < minLineLength)
        return std::nullopt;
    TSplitItems items;
    items.reserve(starts.size());
    TBoundaries b(text);
    const int64_t n = static_cast<int64_t>(text.size());
    for (size_t k = 0; k < starts.size(); ++k) {
        auto start = TryStrToInt32(starts[k]);
        auto length = k < lengths.size() ? TryStrToInt32(lengths[k]) : std::nullopt;
        if (!start || !length)
            return std::nullopt;
        // A negative start is clamped to 0, but the end still uses the raw start plus length, and
        // a negative length gives an empty item.
        int64_t s = std::clamp<int64_t>(*start, 0, n);
        int64_t e = std::clamp<int64_t>(int64_t(*start) + *length, s, n);
        size_t from = b.Ceil(static_cast<size_t>(s));
        // Both ends move up to the next boundary: for "AB" followed by a double-byte character,
        // start 0 and length 3 give e = 3, Ceil gives 4, and the item is all four bytes.
        size_t to = b.Ceil(static_cast<size_t>(e));
        items.emplace_back(to > from ? text.substr(from, to - from) : std::string_view());
    }
    return items;
}

std::optional<TSplitItems> SplitBySeparator(std::string_view text, std::string_view separator,
                                            int32_t minItemNumber) {
    TSplitItems items;
    size_t rest = 0;
    // An empty separator leaves the whole text as one item.
    if (!separator.empty()) {
        TBoundaries b(text);
        size_t f;
        while ((f = FindOnBoundary(text, separator, rest, b)) != std::string_view::npos) {
            items.emplace_back(text.substr(rest, f - rest));
            rest = f + separator.size();
        }
    }
    // A trailing separator adds no empty item, while two adjacent ones do: with "," the text
    // "a,b," gives "a", "b" and "a,,b" gives "a", "", "b"; an empty text gives no items.
    if (rest < text.size())
        items.emplace_back(text.substr(rest));
    if (minItemNumber > 0 && items.size() != static_cast<size_t>(minItemNumber))
        return std::nullopt;
    return items;
}

std::optional<TSplitItems> SplitGroup(const TSplitRule &rule, std::string_view text) {
    if (rule.SplitType == "stLength")
        return SplitByLength(text, rule.Starts, rule.Lengths, rule.MinLineLength);
    if (rule.SplitType == "stSeparator")
        return SplitBySeparator(text, rule.SplitSeparator, rule.MinItemNumber);
    // A CSV rule whose separator is not a single byte falls through to rejection.
    if (rule.SplitType == kCsvSplitType && rule.SplitSeparator.size() == 1)
        return SplitCsv(text, rule.SplitSeparator[0], rule.MinItemNumber, rule.CsvColumns);
    return std::nullopt;
}

std::string RejectionReason(const TSplitRule &rule, std::string_view text) {
    if (rule.SplitType == "stLength") {
        if (static_cast<int64_t>(text.size()) < rule.MinLineLength)
            return "the group is " + std::to_string(text.size()) +
                   " bytes long, the template asks for at least " +
                   std::to_string(rule.MinLineLength);
        // The starts and lengths are checked in order and items are numbered from 0, so the first
        // bad value is the one reported.
        for (size_t k = 0; k < rule.Starts.size(); ++k) {
            if (!TryStrToInt32(rule.Starts[k]))
                return "the start of item " + std::to_string(k) + " is not a number";
            if (k >= rule.Lengths.size() || !TryStrToInt32(rule.Lengths[k]))
                return "the length of item " + std::to_string(k) + " is not a number";
        }
        return "";
    }
    if (rule.SplitType == "stSeparator") {
        // With 0 as the count, SplitBySeparator cannot return nothing, so the result is always
        // there to count.
        auto items = SplitBySeparator(text, rule.SplitSeparator, 0);
        if (rule.MinItemNumber > 0 && items->size() != static_cast<size_t>(rule.MinItemNumber))
            return "the group has " + std::to_string(items->size()) +
                   " items, the template asks for " + std::to_string(rule.MinItemNumber);
        return "";
    }
    if (rule.SplitType == kCsvSplitType) {
        if (rule.SplitSeparator.size() != 1)
            return "the separator is not one character";
        return CsvRejectionReason(text, rule.SplitSeparator[0], rule.MinItemNumber,
                                  rule.CsvColumns);
    }
    // The split type is text in the system code page, so it is converted to fit into the UTF-8
    // message.
    return "the split type \"" + CodePage::System().ToUtf8(rule.SplitType) +
           "\" is not stLength, stSeparator or stCsv";
}

size_t FindOnBoundary(std::string_view text, std::string_view what, size_t from) {
    // Builds the boundary table on each call, so every call walks the whole text.
    return FindOnBoundary(text, what, from, TBoundaries(text));
}

size_t Utf16ToByteOffset(std::string_view text, size_t utf16Offset) {
    const CodePage &cp = CodePage::System();
    size_t pos = 0, units = 0;
    // Walks whole characters, so an offset inside a surrogate pair moves to the end of its
    // character, and an offset past the text gives the text's byte length.
    while (pos < text.size() && units < utf16Offset) {
        size_t len = std::max<size_t>(cp.CharLen(text, pos), 1);
        units += Utf16Units(text.substr(pos, len));
        pos += len;
    }
    return pos;
}

size_t ByteToUtf16Offset(std::string_view text, size_t byteOffset) {
    const CodePage &cp = CodePage::System();
    size_t pos = 0, units = 0;
    // An offset inside a multi-byte character counts all of that character's units.
    byteOffset = std::min(byteOffset, text.size());
    while (pos < byteOffset) {
        size_t len = std::max<size_t>(cp.CharLen(text, pos), 1);
        units += Utf16Units(text.substr(pos, len));
        pos += len;
    }
    return units;
}

} // namespace pressel
