// Outside data in the encoding it comes in: data files, lists and records may be GBK,
// GB18030 or UTF-8 whatever the document code page is. The encoding is told by the user or
// found from the bytes, and texts are converted into the document code page before anything
// counts or cuts their bytes; a character the document code page cannot hold is reported,
// never replaced.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pressel {

enum TDataEncoding : uint8_t {
    deDocument, // the document code page itself: taken as it is
    deGbk,
    deGb18030,
    deUtf8,
};

// The user's choice: an encoding, or "auto" (found from the data).
struct TDataEncodingChoice {
    bool Auto = true;
    TDataEncoding Encoding = deDocument;
};

// "auto", "gbk", "gb18030", "utf-8" (also "utf8"), any letter case; nothing otherwise.
std::optional<TDataEncodingChoice> ParseDataEncoding(std::string_view name);
// "GBK", "GB18030", "UTF-8", or the document code page's iconv name for deDocument.
std::string DataEncodingName(TDataEncoding e);

// The length of a UTF-8 byte-order mark at the start of text (3), or 0.
size_t Utf8BomLength(std::string_view text);
// UTF-8 when the text starts with a UTF-8 byte-order mark, or is strictly valid UTF-8 with
// at least one multi-byte sequence (a sequence cut off at the very end of the sample counts
// as valid); the document code page otherwise.
TDataEncoding DetectDataEncoding(std::string_view sample);
// The choice applied to a sample: the chosen encoding, or the detected one for "auto".
TDataEncoding ResolveDataEncoding(const TDataEncodingChoice &choice, std::string_view sample);

// Where a text could not be converted: the byte offset in the input and the character, in
// UTF-8 ("\x81" style hexadecimal bytes when the input bytes are not valid in their
// encoding).
struct TConvertFailure {
    size_t Offset = 0;
    std::string Character;
    bool InvalidInput = false; // the bytes are not valid in the data's encoding
    // "the character "X" (U+XXXX) has no place in code page GBK" or "the bytes \x81 are not
    // valid GBK", naming the offset.
    std::string Describe(const std::string &from, const std::string &to) const;
};

// Converts texts of one encoding into the document code page (the system code page when
// the converter is made); keeps its converter open between texts.
class TDataConverter {
public:
    explicit TDataConverter(TDataEncoding from);
    ~TDataConverter();
    TDataConverter(const TDataConverter &) = delete;
    TDataConverter &operator=(const TDataConverter &) = delete;

    TDataEncoding From() const { return from_; }
    // True when the texts are taken as they are (the data is in the document code page).
    bool Identity() const { return cd_ == nullptr; }
    // The converted text, or nothing with the failure filled in.
    std::optional<std::string> Convert(std::string_view in, TConvertFailure *failure = nullptr);
    // "UTF-8 to GBK" style, for messages.
    std::string Direction() const;

private:
    TDataEncoding from_;
    std::string fromName_, toName_;
    void *cd_ = nullptr; // iconv_t
};

// The text of a file (a field data file, a split template) in the document code page: read
// in the encoding chosen or found from its bytes, a UTF-8 byte-order mark dropped. Raises
// EFileError "Cannot open file ..." when unreadable, and "FILE:LINE: REASON" when the text
// holds a character the document code page lacks or bytes not valid in its encoding.
std::string ReadTextFile(const std::string &path, const TDataEncodingChoice &choice = {});

} // namespace pressel
