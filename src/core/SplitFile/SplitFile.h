// The split template ("*.sft"): a cutting rule and the association of form objects with item
// numbers, read from and written to a plain text file of name = value lines.
#pragma once
#include "SplitFile/SplitCut.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pressel {

class TSplitFile {
public:
    explicit TSplitFile(std::string fileName) : FileName(std::move(fileName)) {}

    // Empties the three lists and reads the file; names the file lacks keep their values.
    // Returns the validity. Raises EFileError when the file cannot be read and EConvertError
    // when a number is not a decimal integer (the values read before it stay set).
    bool ReadTemplate();
    // Writes the file anew, lines ended by CR LF; raises EFileError on failure.
    bool WriteTemplate();

    // ReadTemplate, then hands every value to the caller whether or not the template is valid.
    // When ReadTemplate raises, the caller's values stay untouched.
    bool ReadTemplateInto(std::string &splitType, std::string &splitSeparator,
                          std::vector<std::string> &associations, std::vector<std::string> &lengths,
                          std::vector<std::string> &starts, int32_t &minItemNumber,
                          int32_t &minLineLength, int32_t &recordsPerPage);
    bool WriteLengthTemplate(const std::vector<std::string> &starts,
                             const std::vector<std::string> &lengths, int32_t minLineLength,
                             int32_t recordsPerPage, const std::vector<std::string> &associations);
    bool WriteSeparatorTemplate(const std::string &separator,
                                const std::vector<std::string> &associations, int32_t minItemNumber,
                                int32_t recordsPerPage);
    // Comma-separated data: the separator and whether a header row names the columns.
    bool WriteCsvTemplate(const std::string &separator, bool header,
                          const std::vector<std::string> &associations, int32_t minItemNumber,
                          int32_t recordsPerPage);

    // Starts and lengths pair up, a separator template has a separator, and at least one
    // object is associated (with a header row, the column names may associate them all).
    bool IsValid() const;

    // The cutting rule the template read describes (records per page as read).
    TSplitRule Rule() const;

    std::string FileName;
    std::string SplitType;
    std::string SplitSeparator;
    int32_t RecordsPerPage = 0;
    int32_t MinLineLength = 0;
    int32_t MinItemNumber = 0;
    // "stCsv" only: written as "CsvSeparator = ," (";" or "Tab") and "CsvHeader = 1" (or 0);
    // reading "stCsv" puts the separator into SplitSeparator ("," when the file names none).
    bool CsvHeader = true;
    std::vector<std::string> Starts;
    std::vector<std::string> Lengths;
    std::vector<std::string> Associations; // objectName=itemNumber lines
};

} // namespace pressel
