// new, convert and info: forms in and out by extension.
#include "Cli.h"

#include "QtPlatform.h"
#include "korvanstream/Describe.h"
#include "kpclasses/FormFiles.h"
#include "text/CodePage.h"

#include <iostream>

namespace pressel::cli {

namespace {
// Demands exactly n positional arguments: too few and too many are reported as separate usage
// errors.
void NeedPositional(const Args &a, size_t n) {
    if (a.positional.size() < n)
        throw UsageError("missing argument");
    if (a.positional.size() > n)
        throw UsageError("too many arguments");
}

// Loads IN by extension; an extension no loader knows is an error.
void Load(TKPEngine &engine, const std::string &in, const Args &a, bool forEditing) {
    // The option is read into locals here because the password callback below captures them by
    // reference and may run later, during the open.
    bool hasPassword = a.Has("password");
    std::string password = a.Get("password");
    // ReadForm supplies the warnings list, turns a nonzero result into an unknown-extension error
    // and applies --strict to what was skipped.
    ReadForm(in, a.Has("strict"), [&](TReadWarnings *skipped) {
        if (!forEditing)
            return LoadFormFile(engine, in, skipped);
        // Loading for editing goes through OpenFormFile with a password callback: it ignores its
        // two string arguments, fills the text with the --password value and returns whether that
        // option was given, so a form with a password fails to open when it was not.
        return OpenFormFile(
            engine, in,
            [&](const std::string &, const std::string &, std::string &text) {
                text = password;
                return hasPassword;
            },
            skipped);
    });
}
} // namespace

// Runs the loader with a fresh warnings list; a zero result is success, and anything else means no
// loader knew the extension.
void ReadForm(const std::string &in, bool strict,
              const std::function<int(TReadWarnings *skipped)> &load) {
    TReadWarnings skipped;
    int r;
    try {
        r = load(&skipped);
    } catch (const std::exception &e) {
        // Strict is off here: the load error is the one that gets thrown, and a strict complaint
        // about skipped items must not replace it.
        ReportSkipped(in, skipped, false);
        throw std::runtime_error(FileErrorMessage(in, e.what()));
    }
    if (r != 0)
        throw std::runtime_error("Cannot open " + in + ": unknown file extension \"" +
                                 FileExtension(in) + "\"");
    ReportSkipped(in, skipped, strict);
}

// Each warning goes to stderr as "IN:LINE: text", or "IN: text" when Line is 0 or below, with the
// text converted from the system code page to UTF-8.
void ReportSkipped(const std::string &in, const TReadWarnings &warnings, bool strict) {
    for (const TReadWarning &w : warnings)
        std::cerr << in << ":" << (w.Line > 0 ? std::to_string(w.Line) + ":" : "") << " "
                  << CodePage::System().ToUtf8(w.Text) << "\n";
    // Flushed before the strict check so every warning is out before the error that may follow.
    std::cerr.flush();
    // With --strict, any skipped item fails the read; for example three warnings give "IN: 3 items
    // skipped while reading; --strict makes that an error".
    if (strict && !warnings.empty())
        throw std::runtime_error(in + ": " + std::to_string(warnings.size()) +
                                 (warnings.size() == 1 ? " item" : " items") +
                                 " skipped while reading; --strict makes that an error");
}

void SaveForm(TKPEngine &engine, const std::string &fileName) {
    std::string ext = FileExtension(fileName);
    // Only these five extensions start the GUI application before saving; all other formats save
    // without it.
    if (ext == ".emf" || ext == ".wmf" || ext == ".bmp" || ext == ".gif" || ext == ".rtf")
        EnsureGuiApplication();
    SaveFormFile(engine, fileName);
}

int CmdNew(int argc, char **argv) {
    Args a = Args::Parse(argc, argv, 2, {}, {});
    if (a.help) {
        std::cout << "usage: pressel-cli new OUT\n\nWrites a new form (one empty page) to OUT, "
                     "in the format OUT's extension names (.kpb binary, .kpt text, ...).\n";
        return kExitOk;
    }
    NeedPositional(a, 1);
    TKPEngine engine;
    // The engine starts without a form; NewForm gives it one before it is saved.
    engine.NewForm();
    SaveForm(engine, a.positional[0]);
    return kExitOk;
}

int CmdConvert(int argc, char **argv) {
    Args a = Args::Parse(argc, argv, 2, {"password"}, {"strict"});
    if (a.help) {
        std::cout << "usage: pressel-cli convert IN OUT [--password P] [--strict]\n\nLoads IN "
                     "by its extension and saves it as OUT by OUT's extension. A form with a "
                     "password needs --password. "
                  << kStrictHelp << "\n";
        return kExitOk;
    }
    NeedPositional(a, 2);
    TKPEngine engine;
    // Convert loads for editing, so a password is honoured, while info at the end of this file
    // loads without one.
    Load(engine, a.positional[0], a, true);
    SaveForm(engine, a.positional[1]);
    return kExitOk;
}

int CmdInfo(int argc, char **argv) {
    Args a = Args::Parse(argc, argv, 2, {}, {"json", "strict"});
    if (a.help) {
        std::cout << "usage: pressel-cli info IN [--json] [--strict]\n\nPrints the form tree: "
                     "every node's class and every published property but events. "
                  << kStrictHelp << "\n";
        return kExitOk;
    }
    NeedPositional(a, 1);
    TKPEngine engine;
    Load(engine, a.positional[0], a, false);
    // --json selects the JSON description of the form tree; without it the text description is
    // printed.
    std::cout << (a.Has("json") ? DescribeJson(engine.Form()) : DescribeText(engine.Form()));
    return kExitOk;
}

} // namespace pressel::cli
