// Outside data in the encoding it comes in: data files, lists and records may be GBK,
// GB18030 or UTF-8 whatever the document code page is. The encoding is told by the user or
// found from the bytes, and texts are converted into the document code page before anything
// counts or cuts their bytes; a character the document code page cannot hold is reported,
// never replaced.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace pressel {

enum TDataEncoding : uint8_t {
    deDocument, // the document code page itself: taken as it is
    deGbk,
    deGb18030,
    deUtf8,
    // Record by record: a record that is valid UTF-8 with a multi-byte character is UTF-8,
    // any other is in the document code page (GB18030 when it holds a four-byte GB18030
    // character). Found, never chosen.
    deMixed,
};

// The user's choice: an encoding, or "auto" (found from the data).
struct TDataEncodingChoice {
    bool Auto = true;
    TDataEncoding Encoding = deDocument;
};

// "auto", "gbk", "gb18030", "utf-8" (also "utf8"), any letter case; nothing otherwise.
std::optional<TDataEncodingChoice> ParseDataEncoding(std::string_view name);
// "GBK", "GB18030", "UTF-8", the document code page's iconv name for deDocument, or
// "UTF-8 and GBK, record by record" for deMixed.
std::string DataEncodingName(TDataEncoding e);

// The length of a UTF-8 byte-order mark at the start of text (3), or 0.
size_t Utf8BomLength(std::string_view text);
// Found from the lines of a sample (a sequence cut off at the very end of the sample counts
// as valid): deMixed when some lines are strictly valid UTF-8 with a multi-byte sequence
// and others are not valid UTF-8; else UTF-8 when the text starts with a UTF-8 byte-order
// mark or is valid UTF-8 with a multi-byte sequence; else GB18030 when the text holds a
// four-byte GB18030 character; the document code page otherwise.
TDataEncoding DetectDataEncoding(std::string_view sample);
// Whether a record is read as UTF-8 in deMixed: it starts with a byte-order mark, or is
// strictly valid UTF-8 with a multi-byte sequence.
bool IsUtf8Record(std::string_view record);

// How the lines of a sample divide: UTF-8 with a multi-byte sequence, not valid UTF-8, and
// plain ASCII (valid in either).
struct TEncodingCensus {
    size_t Lines = 0, Utf8 = 0, Other = 0, Ascii = 0;
};
TEncodingCensus EncodingCensus(std::string_view sample);
// The choice applied to a sample: the chosen encoding, or the detected one for "auto".
TDataEncoding ResolveDataEncoding(const TDataEncodingChoice &choice, std::string_view sample);

// Where a text could not be converted: the byte offset in the input and the character, in
// UTF-8 ("\x81" style hexadecimal bytes when the input bytes are not valid in their
// encoding).
struct TConvertFailure {
    size_t Offset = 0;
    std::string Character;
    bool InvalidInput = false; // the bytes are not valid in the data's encoding
    std::string Encoding;      // the encoding the text was read in (for deMixed, the record's)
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
    // True when the texts are taken as they are (the data is in the document code page); they
    // are still checked to be valid in it.
    bool Identity() const { return cd_ == nullptr && from_ != deMixed; }
    // The converted text, or nothing with the failure filled in.
    std::optional<std::string> Convert(std::string_view in, TConvertFailure *failure = nullptr);
    // "UTF-8 to GBK" style, for messages.
    std::string Direction() const;

private:
    std::optional<std::string> Check(std::string_view in, TConvertFailure *failure);
    void Describe(std::string_view in, size_t at, int err, TConvertFailure *failure);

    TDataEncoding from_;
    std::string fromName_, toName_;
    void *cd_ = nullptr;    // iconv_t, from the data's encoding into the document code page
    void *check_ = nullptr; // iconv_t, from the document code page into UTF-8 (Identity)
    // deMixed: the converters of the two kinds of record.
    std::unique_ptr<TDataConverter> utf8Part_, otherPart_;
};

// The text of a file (a field data file, a split template) in the document code page: read
// in the encoding chosen or found from its bytes, a UTF-8 byte-order mark dropped. Raises
// EFileError "Cannot open file ..." when unreadable, and "FILE:LINE: REASON" when the text
// holds a character the document code page lacks or bytes not valid in its encoding.
std::string ReadTextFile(const std::string &path, const TDataEncodingChoice &choice = {});

} // namespace pressel
