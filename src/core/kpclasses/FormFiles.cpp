/*
 * Dispatches form loading and saving by the lower-case file extension. The form formats go to the
 * form's own readers and writers, and field data files go through LoadFieldData and SaveFieldData.
 * Other formats go to exporters and importers registered by extension in two process-wide tables.
 * Field values are kept one per line as NAME=VALUE, quoted by EncodeFieldValue and restored by
 * DecodeFieldValue.
 */
#include "kpclasses/FormFiles.h"

#include "base/Errors.h"
#include "text/CodePage.h"
#include "text/DataEncoding.h"

#include <map>
#include <unordered_map>

namespace pressel {

namespace {
std::map<std::string, TFormExporter> &Exporters() {
    // A function-local static is built on first use, so registration works from anywhere,
    // including other static initializers.
    static std::map<std::string, TFormExporter> m;
    return m;
}
std::map<std::string, TFormImporter> &Importers() {
    static std::map<std::string, TFormImporter> m;
    return m;
}

// Scans left to right past each replacement, so inserted text is never rescanned:
// ReplaceAll("a-b-c", "-", "+") gives "a+b+c".
std::string ReplaceAll(const std::string &s, const std::string &from, const std::string &to) {
    std::string r;
    size_t i = 0;
    for (;;) {
        size_t k = s.find(from, i);
        if (k == std::string::npos) {
            r.append(s, i, std::string::npos);
            return r;
        }
        r.append(s, i, k - i);
        r += to;
        i = k + from.size();
    }
}
} // namespace

void RegisterFormExporter(const std::string &extension, TFormExporter exporter) {
    // A later registration for the same extension replaces the earlier one.
    Exporters()[extension] = std::move(exporter);
}

void RegisterFormImporter(const std::string &extension, TFormImporter importer) {
    Importers()[extension] = std::move(importer);
}

std::string FileExtension(const std::string &fileName) {
    size_t dot = fileName.rfind('.');
    size_t slash = fileName.rfind('/');
    // A dot before the last slash belongs to a directory: "/a.b/file" gives "", while
    // "/x/Form.KPB" gives ".kpb".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string e = fileName.substr(dot);
    // Only ASCII A to Z are lowered; every other byte is kept.
    for (char &c : e)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return e;
}

int LoadFormFile(TKPEngine &engine, const std::string &fileName, TReadWarnings *warnings) {
    // The form is replaced before the extension is checked, so even an unknown extension leaves a
    // new form in place.
    engine.NewForm();
    std::string ext = FileExtension(fileName);
    if (ext == ".kpb") {
        engine.Form()->LoadFromFile(fileName, warnings);
        return 0;
    }
    if (ext == ".kpt") {
        engine.Form()->LoadFromTextFile(fileName, warnings);
        return 0;
    }
    if (ext == ".kpx" || ext == ".xml")
        throw EKPConvertError("XML not enabled");
    if (ext == ".kpd") {
        TStringList list;
        list.SetText(ReadTextFile(fileName)); // in the encoding it comes in
        // The values are read into the new form just created.
        LoadFieldData(engine, list);
        return 0;
    }
    if (ext == ".qzn" || ext == ".emf" || ext == ".wmf") {
        auto it = Importers().find(ext);
        if (it == Importers().end())
            throw EKPConvertError("Opening " + ext + " files is not available in this build");
        it->second(engine, fileName);
        return 0;
    }
    // -1 for an extension that no branch handles.
    return -1;
}

int OpenFormFile(TKPEngine &engine, const std::string &fileName, const TPasswordPrompt &prompt,
                 TReadWarnings *warnings) {
    int result = LoadFormFile(engine, fileName, warnings);
    // Checked after loading, on the form just read.
    if (engine.Form()->HasPassword()) {
        std::string text;
        // An empty prompt counts as a cancel.
        bool ok = prompt && prompt("Form Password", "Enter password to edit...", text);
        if (!ok || !engine.Form()->CheckPassword(text)) {
            // The protected form is replaced by a new one before throwing, so it is not left open
            // for editing.
            engine.NewForm();
            throw EKPError("Incorrect password to edit the form");
        }
    }
    return result;
}

int SaveFormFile(TKPEngine &engine, const std::string &fileName) {
    std::string ext = FileExtension(fileName);
    if (ext == ".kpb") {
        engine.Form()->SaveToFile(fileName);
    } else if (ext == ".kpt") {
        engine.Form()->SaveToTextFile(fileName);
    } else if (ext == ".kpx" || ext == ".xml") {
        throw EKPConvertError("XML not enabled");
    } else if (ext == ".kpd") {
        TStringList list;
        SaveFieldData(engine, list);
        list.SaveToFile(fileName);
    } else if (ext == ".jpg" || ext == ".jpeg") {
        throw EKPConvertError("JPG not enabled");
    } else if (ext == ".emf" || ext == ".wmf" || ext == ".bmp" || ext == ".gif" || ext == ".rtf" ||
               ext == ".pdf") {
        // The listed formats go only to registered exporters; with none registered the message
        // names the extension.
        auto it = Exporters().find(ext);
        if (it == Exporters().end())
            throw EKPConvertError("Saving as " + ext + " is not available in this build");
        it->second(engine, fileName);
    } else {
        // Any other extension, or none, is written the same way as .kpb.
        engine.Form()->SaveToFile(fileName);
    }
    // Failures throw; the result is always 0.
    return 0;
}

std::string FileErrorMessage(const std::string &fileName, const std::string &message) {
    // ("a.kpb", "bad header") gives "a.kpb: bad header"; an empty name, or a message that already
    // contains the name, leaves the message as it is.
    if (fileName.empty() || message.find(fileName) != std::string::npos)
        return message;
    return fileName + ": " + message;
}

std::string EncodeFieldValue(const std::string &data) {
    // Every CR, LF or CR LF becomes CR LF.
    std::string s;
    for (size_t i = 0; i < data.size(); ++i) {
        char c = data[i];
        if (c == '\r') {
            s += "\r\n";
            if (i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
        } else if (c == '\n') {
            s += "\r\n";
        } else {
            s += c;
        }
    }
    // Quote, doubling apostrophes found on character boundaries.
    const CodePage &cp = CodePage::System();
    std::string q = "'";
    for (size_t i = 0; i < s.size();) {
        // CharLen keeps a multi-byte character whole, so a trailing byte that equals an apostrophe
        // is not doubled.
        size_t n = cp.CharLen(s, i);
        if (n == 1 && s[i] == '\'')
            q += "''";
        else
            q.append(s, i, n);
        i += n;
    }
    q += '\'';
    // Line breaks leave the quotes as codes: "it's\nok" becomes 'it''s\r\nok' and then
    // 'it''s'#13#10'ok'.
    q = ReplaceAll(q, "\r\n", "'#13#10'");
    // Two breaks in a row leave an empty quoted run, '#13#10''#13#10', which this joins into
    // #13#10#13#10.
    return ReplaceAll(q, "#10''#13", "#10#13");
}

std::string DecodeFieldValue(const std::string &text) {
    // Text that does not start with an apostrophe is a raw value and is returned unchanged, so ""
    // gives "".
    if (text.empty() || text[0] != '\'')
        return text;
    // Splits joined breaks apart first, so that each '#13#10' can be matched whole and turned back
    // into CR LF.
    std::string s = ReplaceAll(text, "#10#13", "#10''#13");
    s = ReplaceAll(s, "'#13#10'", "\r\n");
    const CodePage &cp = CodePage::System();
    std::string r;
    // Starts after the opening apostrophe; a doubled apostrophe yields one apostrophe.
    for (size_t i = 1; i < s.size();) {
        size_t n = cp.CharLen(s, i);
        if (n == 1 && s[i] == '\'') {
            if (i + 1 < s.size() && s[i + 1] == '\'') {
                r += '\'';
                i += 2;
                continue;
            }
            break; // the closing apostrophe: the rest is ignored
        }
        r.append(s, i, n);
        i += n;
    }
    return r;
}

namespace {
// The first line of each name (names compared as IndexOfName compares them).
std::unordered_map<std::string, size_t> FirstLineOfName(const TStringList &list) {
    std::unordered_map<std::string, size_t> index;
    index.reserve(list.Lines.size());
    for (size_t i = 0; i < list.Lines.size(); ++i) {
        size_t eq = list.Lines[i].find('=');
        if (eq != std::string::npos)
            index.emplace(AsciiLower(std::string_view(list.Lines[i]).substr(0, eq)), i);
    }
    return index;
}
} // namespace

void LoadFieldData(TKPEngine &engine, const TStringList &list) {
    // The update scope turns all the field changes into one gathered report; the catch closes it
    // before rethrowing.
    engine.BeginUpdate();
    try {
        // One pass over the fields and one table of the lines: linear in the form's size.
        std::unordered_map<std::string, size_t> lines = FirstLineOfName(list);
        for (TKPField *f : engine.AllFields()) {
            auto it = lines.find(AsciiLower(f->FieldName()));
            std::string value =
                it == lines.end() ? std::string() : TStringList::ValueOf(list.Lines[it->second]);
            f->SetData(DecodeFieldValue(value));
        }
    } catch (...) {
        engine.EndUpdate();
        throw;
    }
    engine.EndUpdate();
}

void SaveFieldData(const TKPEngine &engine, TStringList &list) {
    list.Clear();
    std::unordered_map<std::string, size_t> lines; // a name's line, so a later field replaces it
    for (TKPField *f : engine.AllFields()) {
        // Only fields marked to store are written, unless the engine stores all fields.
        if (!engine.StoreAllFields() && !f->Store())
            continue;
        std::string line = f->FieldName() + "=" + EncodeFieldValue(f->Data());
        // Names that are equal ignoring ASCII case share one line: the later field's value
        // replaces it in place, at the first field's position.
        auto [it, added] = lines.emplace(AsciiLower(f->FieldName()), list.Lines.size());
        if (added)
            list.Add(std::move(line));
        else
            list.Lines[it->second] = std::move(line);
    }
}

} // namespace pressel
