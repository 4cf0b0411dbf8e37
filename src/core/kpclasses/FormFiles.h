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

// warnings, when given, lists what the reader of a form file (.kpb, .kpt) skipped:
// unknown classes and properties, unknown values, values of the wrong type.
int LoadFormFile(TKPEngine &engine, const std::string &fileName, TReadWarnings *warnings = nullptr);
int OpenFormFile(TKPEngine &engine, const std::string &fileName, const TPasswordPrompt &prompt,
                 TReadWarnings *warnings = nullptr);
int SaveFormFile(TKPEngine &engine, const std::string &fileName);
// The message of an error about a file, naming the file: as it is when it names the file
// already, else "FILE: message".
std::string FileErrorMessage(const std::string &fileName, const std::string &message);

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
