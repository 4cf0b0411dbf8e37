// Appending to text files, creating empty files and folders, as the batch logs need them.
#pragma once
#include <string>
#include <string_view>

namespace pressel {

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
