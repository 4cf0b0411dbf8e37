/*
 * Reads and writes a split template, a file of "Name = value" lines with CRLF endings, into the
 * fields of TSplitFile. ReadTemplate fills the fields and reports whether they make a usable
 * template, and each Write* method sets the fields for one split type and then writes only the
 * keys of that type. Rule copies the fields into the TSplitRule that the cutting code uses.
 */
#include "SplitFile/SplitFile.h"

#include "SplitFile/CsvSplit.h"
#include "SplitFile/DataLines.h"
#include "text/DataEncoding.h"
#include "text/StringList.h"
#include "text/TextHelpers.h"

#include <algorithm>

namespace pressel {

bool TSplitFile::ReadTemplate() {
    // Only the lists are cleared, so they do not grow on a second read; a number or type missing
    // from the file keeps the value it had before.
    Starts.clear();
    Lengths.clear();
    Associations.clear();
    std::string name, value, csvSeparator;
    for (const std::string &raw : SplitTextLines(ReadTextFile(FileName))) {
        std::string_view line = TrimBlanks(raw);
        // Blank lines, lines starting with '#' and lines that do not parse are skipped, and
        // unknown names are ignored.
        if (line.empty() || line[0] == '#' || !ParseNameValueLine(line, name, value) ||
            name.empty())
            continue;
        // A repeated number or type keeps its last value, while SplitStart, SplitLength and
        // ObjectIndex lines build their lists in file order.
        if (name == "RecordsPerPage")
            RecordsPerPage = StrToInt32(value);
        else if (name == "SplitType")
            SplitType = value;
        else if (name == "MinLineLength")
            MinLineLength = StrToInt32(value);
        else if (name == "MinItemNumber")
            MinItemNumber = StrToInt32(value);
        else if (name == "SplitSeparator")
            SplitSeparator = value;
        else if (name == "SplitStart")
            Starts.push_back(value);
        else if (name == "SplitLength")
            Lengths.push_back(value);
        else if (name == "ObjectIndex")
            Associations.push_back(value);
        else if (name == "CsvSeparator")
            csvSeparator = value;
        else if (name == "CsvHeader")
            CsvHeader = StrToInt32(value) != 0;
    }
    // For CSV the separator is stored by name, "," when no name is given, and it replaces any
    // SplitSeparator line.
    if (SplitType == kCsvSplitType) {
        // A name that is no separator leaves the separator empty: the template is invalid.
        auto sep = CsvSeparatorFromName(csvSeparator.empty() ? "," : csvSeparator);
        SplitSeparator = sep ? *sep : std::string();
    }
    return IsValid();
}

bool TSplitFile::WriteTemplate() {
    const char *crlf = "\r\n";
    std::string out;
    out += "RecordsPerPage = " + std::to_string(RecordsPerPage) + crlf;
    out += "SplitType = " + SplitType + crlf;
    if (SplitType == "stLength") {
        out += "MinLineLength = " + std::to_string(MinLineLength) + crlf;
        // Each start and length pair is written after a blank line; when the counts differ, the
        // extra values are written without a partner.
        for (size_t k = 0; k < std::max(Starts.size(), Lengths.size()); ++k) {
            out += crlf;
            if (k < Starts.size())
                out += "SplitStart = " + Starts[k] + crlf;
            if (k < Lengths.size())
                out += "SplitLength = " + Lengths[k] + crlf;
        }
    } else if (SplitType == "stSeparator") {
        out += "SplitSeparator = " + SplitSeparator + crlf;
        out += "MinItemNumber = " + std::to_string(MinItemNumber) + crlf;
    } else if (SplitType == kCsvSplitType) {
        // The separator is written by its name, the form that CsvSeparatorFromName reads back.
        out += "CsvSeparator = " + CsvSeparatorName(SplitSeparator) + crlf;
        out += std::string("CsvHeader = ") + (CsvHeader ? "1" : "0") + crlf;
        out += "MinItemNumber = " + std::to_string(MinItemNumber) + crlf;
    }
    out += crlf;
    for (const std::string &a : Associations)
        out += "ObjectIndex = " + a + crlf;
    WriteFileAtomic(FileName, out);
    return true;
}

bool TSplitFile::ReadTemplateInto(std::string &splitType, std::string &splitSeparator,
                                  std::vector<std::string> &associations,
                                  std::vector<std::string> &lengths,
                                  std::vector<std::string> &starts, int32_t &minItemNumber,
                                  int32_t &minLineLength, int32_t &recordsPerPage) {
    // The fields are copied out even when the template is invalid, and CsvHeader is not among
    // them.
    bool valid = ReadTemplate();
    splitType = SplitType;
    splitSeparator = SplitSeparator;
    associations = Associations;
    lengths = Lengths;
    starts = Starts;
    minItemNumber = MinItemNumber;
    minLineLength = MinLineLength;
    recordsPerPage = RecordsPerPage;
    return valid;
}

bool TSplitFile::WriteLengthTemplate(const std::vector<std::string> &starts,
                                     const std::vector<std::string> &lengths, int32_t minLineLength,
                                     int32_t recordsPerPage,
                                     const std::vector<std::string> &associations) {
    Starts = starts;
    Lengths = lengths;
    Associations = associations;
    // SplitSeparator and MinItemNumber are left as they were; a length template does not write
    // them.
    SplitType = "stLength";
    MinLineLength = minLineLength;
    RecordsPerPage = recordsPerPage;
    return WriteTemplate();
}

bool TSplitFile::WriteSeparatorTemplate(const std::string &separator,
                                        const std::vector<std::string> &associations,
                                        int32_t minItemNumber, int32_t recordsPerPage) {
    SplitSeparator = separator;
    Associations = associations;
    SplitType = "stSeparator";
    MinItemNumber = minItemNumber;
    RecordsPerPage = recordsPerPage;
    return WriteTemplate();
}

bool TSplitFile::WriteCsvTemplate(const std::string &separator, bool header,
                                  const std::vector<std::string> &associations,
                                  int32_t minItemNumber, int32_t recordsPerPage) {
    SplitSeparator = separator;
    CsvHeader = header;
    Associations = associations;
    SplitType = kCsvSplitType;
    MinItemNumber = minItemNumber;
    RecordsPerPage = recordsPerPage;
    return WriteTemplate();
}

bool TSplitFile::IsValid() const {
    if (SplitType == kCsvSplitType)
        return SplitSeparator.size() == 1 && (CsvHeader || !Associations.empty());
    // Other types need as many starts as lengths, a separator when cutting by separator, and at
    // least one association.
    return Starts.size() == Lengths.size() &&
           (SplitType != "stSeparator" || !SplitSeparator.empty()) && !Associations.empty();
}

TSplitRule TSplitFile::Rule() const {
    TSplitRule rule;
    rule.SplitType = SplitType;
    rule.SplitSeparator = SplitSeparator;
    rule.Starts = Starts;
    rule.Lengths = Lengths;
    rule.MinLineLength = MinLineLength;
    rule.MinItemNumber = MinItemNumber;
    // CsvColumns stays 0 here; it comes from the data's header row.
    rule.RecordsPerPage = RecordsPerPage;
    rule.CsvHeader = CsvHeader;
    return rule;
}

} // namespace pressel
