// The texts between the document and the screen: document strings are in the system code
// page, the screen's are Unicode; file names are bytes as the file system keeps them.
#pragma once
#include <QString>

#include <string>
#include <string_view>

namespace pressel {

// A document string (system code page) for the screen.
QString DocText(std::string_view text);
// A document string from the screen.
std::string DocString(const QString &text);
// A message: UTF-8 when it is valid UTF-8 (file names), else document text.
QString MessageText(std::string_view text);
// A file name as the file system and the history keep it.
std::string FileNameBytes(const QString &name);
QString FileNameText(const std::string &name);

} // namespace pressel
