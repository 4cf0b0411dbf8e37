/*
 * Builds the text of a desktop entry and of a shared-mime-info package for the three form types
 * and writes both below a data folder. WriteAssociation derives the applications and mime folders
 * from the data folder and hands each file to WriteIfDifferent, which skips a write when the
 * contents already match and turns every read or write error into a plain result. Changed tells
 * the caller whether anything was written.
 */
#include "kpdesigner/Association.h"

#include "text/StringList.h"

#include <cstdlib>
#include <filesystem>

namespace pressel {

const char *const kFormMimeTypes[3] = {"application/x-korvan-form-binary",
                                       "application/x-korvan-form-text",
                                       "application/x-korvan-form-xml"};

// An empty XDG_DATA_HOME counts as unset; without HOME the path becomes ./.local/share.
std::string UserDataFolder() {
    if (const char *d = std::getenv("XDG_DATA_HOME"); d && *d)
        return d;
    const char *home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share";
}

namespace {

// A desktop entry's Exec line quotes arguments with blanks or reserved characters.
std::string QuoteExec(const std::string &path) {
    if (path.find_first_of(" \t\"'\\><~|&;$*?#()`%") == std::string::npos)
        return path;
    std::string q = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            q += '\\';
        q += c;
        if (c == '%')
            q += '%';
    }
    return q + "\"";
}

// Only & and < are escaped, which is enough for the element text the comments go into.
std::string XmlEscape(const std::string &s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

bool WriteIfDifferent(const std::string &path, const std::string &text) {
    try {
        // A file that cannot be read counts as different and is written.
        if (ReadFileBytes(path) == text)
            return false;
    } catch (const std::exception &) {
    }
    try {
        std::error_code ec;
        // A folder error lands in ec; the write that follows then fails and the function returns
        // false.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        WriteFileAtomic(path, text);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

std::string DesktopEntryText(const std::string &execPath) {
    std::string types;
    for (const char *t : kFormMimeTypes)
        types += std::string(t) + ";";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Pressel\n"
           "GenericName=Overlay Form Designer\n"
           "Comment=Design and print overlay forms on pre-printed paper\n"
           "Exec=" +
           QuoteExec(execPath) +
           " %f\n"
           "Icon=pressel\n"
           "Terminal=false\n"
           "Categories=Office;Publishing;Qt;\n"
           "MimeType=" +
           types + "\n";
}

std::string MimePackageText() {
    struct Type {
        const char *mime, *comment, *glob;
    };
    const Type types[3] = {{kFormMimeTypes[0], "Korvan Form Binary", "*.kpb"},
                           {kFormMimeTypes[1], "Korvan Form Text", "*.kpt"},
                           {kFormMimeTypes[2], "Korvan Form XML", "*.kpx"}};
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (const Type &t : types) {
        xml += "  <mime-type type=\"" + std::string(t.mime) + "\">\n";
        xml += "    <comment>" + XmlEscape(t.comment) + "</comment>\n";
        xml += "    <glob pattern=\"" + std::string(t.glob) + "\"/>\n";
        xml += "  </mime-type>\n";
    }
    return xml + "</mime-info>\n";
}

TAssociationResult WriteAssociation(const std::string &dataFolder, const std::string &execPath) {
    TAssociationResult r;
    r.ApplicationsDir = dataFolder + "/applications";
    r.MimeDir = dataFolder + "/mime";
    // Both files are written before the results are combined, so a change to the first never skips
    // the second.
    bool a = WriteIfDifferent(r.ApplicationsDir + "/pressel.desktop", DesktopEntryText(execPath));
    bool b = WriteIfDifferent(r.MimeDir + "/packages/pressel.xml", MimePackageText());
    r.Changed = a || b;
    return r;
}

} // namespace pressel
