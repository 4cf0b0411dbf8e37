// Small text and file helpers of the split template and the batch logs: name=value lines,
// trimming, decimal integers, appending to and creating text files, folders.
#pragma once
#include "text/StringList.h" // ReadFileBytes, WriteFileAtomic
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pressel {

// Removes blanks and control characters (bytes 0x00-0x20) at both ends. Bytes of
// double-byte characters are never below 0x40, so they are never trimmed.
std::string_view TrimBlanks(std::string_view s);

// A decimal integer with an optional sign that fits 32 bits, or nothing.
std::optional<int32_t> TryStrToInt32(std::string_view s);
// As TryStrToInt32, raising EConvertError "'TEXT' is not a valid integer value" otherwise.
int32_t StrToInt32(std::string_view s);

// False when the line has no "=" or starts with "="; otherwise name and value are the
// trimmed texts before and after the first "=".
bool ParseNameValueLine(std::string_view line, std::string &name, std::string &value);

// Appends the bytes of text to an existing file; every error is swallowed.
void AppendToTextFile(const std::string &fileName, std::string_view text);
// Appends the bytes of text (the file is created when missing) and closes the file, so the
// bytes survive a killed process. Raises EFileError when any byte cannot be written.
void AppendToTextFileChecked(const std::string &fileName, std::string_view text);
// Creates an empty file when none of that name exists; raises EFileError
// "Create file failed!" when it cannot, or when the name is taken by something that is not
// a regular file.
void CreateEmptyFileIfMissing(const std::string &fileName);
bool FolderExists(const std::string &path);
// True when the folder exists or could be created (only its last level is created).
bool EnsureFolder(const std::string &path);

} // namespace pressel
