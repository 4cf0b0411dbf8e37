// Form files by extension: the load and save dispatch, the field data file and the
// encoding of field values in it.
#pragma once
#include "kpclasses/KPEngine.h"

#include <functional>
#include <string>

namespace pressel {

// Asks the user for the form password; returns false when the user cancels.
using TPasswordPrompt =
    std::function<bool(const std::string &title, const std::string &prompt, std::string &text)>;

// Extension of a file name from its last "." on, in lower case ("" when none).
std::string FileExtension(const std::string &fileName);

int LoadFormFile(TKPEngine &engine, const std::string &fileName);
int OpenFormFile(TKPEngine &engine, const std::string &fileName, const TPasswordPrompt &prompt);
int SaveFormFile(TKPEngine &engine, const std::string &fileName);

// Writers and imports of further formats register here (".pdf", ".rtf", ".qzn", ...; the
// standard ones through RegisterStandardFormats): the dispatch calls them by extension.
using TFormExporter = std::function<void(TKPEngine &engine, const std::string &fileName)>;
void RegisterFormExporter(const std::string &extension, TFormExporter exporter);
using TFormImporter = std::function<void(TKPEngine &engine, const std::string &fileName)>;
void RegisterFormImporter(const std::string &extension, TFormImporter importer);

std::string EncodeFieldValue(const std::string &data);
std::string DecodeFieldValue(const std::string &text);
void LoadFieldData(TKPEngine &engine, const TStringList &list);
void SaveFieldData(const TKPEngine &engine, TStringList &list);

} // namespace pressel
