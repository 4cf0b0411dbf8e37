// pressel-cli: the headless face of Pressel.
#include "Cli.h"

#include "QtPlatform.h"
#include "base/Errors.h"
#include "formats/StandardFormats.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <malloc.h>

namespace pressel::cli {

// Scans argv from index first; valueOptions and flags name the long options this command accepts,
// and every other "--name" is refused.
Args Args::Parse(int argc, char **argv, int first, const std::vector<std::string> &valueOptions,
                 const std::vector<std::string> &flags) {
    Args a;
    bool optionsEnded = false;
    for (int i = first; i < argc; ++i) {
        std::string s = argv[i];
        // Once "--" has been seen, every later word is positional, even "--help".
        if (optionsEnded) {
            a.positional.push_back(s);
        } else if (s == "--") {
            // The common convention: what follows is positional, even when it starts with
            // a dash (an output named "-x.pdf", a negative number).
            optionsEnded = true;
        } else if (s == "--help" || s == "-h") {
            a.help = true;
        } else if (s.size() > 2 && s.rfind("--", 0) == 0) {
            std::string name = s.substr(2);
            std::string value;
            // The split is at the first '=', so "--delimiter==" gives the name "delimiter" and the
            // value "=".
            size_t eq = name.find('=');
            bool hasValue = false;
            if (eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
                hasValue = true;
            }
            bool takesValue = false;
            for (const auto &v : valueOptions)
                if (v == name)
                    takesValue = true;
            bool isFlag = false;
            for (const auto &f : flags)
                if (f == name)
                    isFlag = true;
            if (!takesValue && !isFlag)
                throw UsageError("unknown option --" + name);
            // Without "=", a value option takes the next word: "--password P" consumes P, and a
            // value option as the last word is a usage error.
            if (takesValue && !hasValue) {
                if (i + 1 >= argc)
                    throw UsageError("option --" + name + " needs a value");
                value = argv[++i];
            }
            // A flag given as "--strict=1" is refused rather than read as set.
            if (isFlag && hasValue)
                throw UsageError("option --" + name + " takes no value");
            // A flag is stored with an empty value; an option given twice keeps its last value.
            a.options[name] = value;
        } else {
            a.positional.push_back(s);
        }
    }
    return a;
}

// Returns def when the option is absent; a given flag yields the empty string, not def.
std::string Args::Get(const std::string &name, const std::string &def) const {
    auto it = options.find(name);
    return it == options.end() ? def : it->second;
}

int Args::GetInt(const std::string &name, int def) const {
    auto it = options.find(name);
    if (it == options.end())
        return def;
    try {
        size_t used = 0;
        // stoi skips leading blanks but stops at the first non-digit; the length check then
        // refuses "12x", and an out-of-range value raises, which the catch turns into the same
        // usage error.
        int v = std::stoi(it->second, &used);
        if (used != it->second.size())
            throw std::invalid_argument("");
        return v;
    } catch (const std::exception &) {
        throw UsageError("option --" + name + " needs a whole number, not \"" + it->second + "\"");
    }
}

void Message(const std::string &text) {
    // std::endl flushes, so the message appears at once even when stderr is redirected.
    std::cerr << "pressel-cli: " << text << std::endl;
}

const std::vector<Command> &Commands() {
    // Built once on first call; the order here is the order of the overview, and main matches
    // argv[1] against the first field.
    static const std::vector<Command> commands = {
        {"new", "pressel-cli new OUT", "a new form, saved by OUT's extension", CmdNew},
        {"convert", "pressel-cli convert IN OUT [--password P] [--strict]",
         "load IN by extension, save OUT by extension", CmdConvert},
        {"info", "pressel-cli info IN [--json] [--strict]",
         "the form tree: every node's class and published properties", CmdInfo},
        {"fill", "pressel-cli fill IN DATA.kpd OUT [--password P] [--strict]",
         "load field data, compute expressions, save", CmdFill},
        {"eval", "pressel-cli eval [--] EXPR...", "evaluate one expression", CmdEval},
        {"split", "pressel-cli split DATA --template T.sft [--data-encoding E]",
         "the items of every group of a data file, one group a line", CmdSplit},
        {"batch",
         "pressel-cli batch IN DATA (--template T.sft | --csv [--no-header] [--delimiter D]) "
         "(--pdf OUT | --printer NAME | --dry-run | --check) "
         "[--start N] [--stop M] [--log-dir DIR] [--interval MS] [--data-encoding E] "
         "[--calibration NAME] [--background] [--strict]",
         "fill and print the form record by record, with success and failure logs", CmdBatch},
        {"render", "pressel-cli render IN OUT.png [--page N] [--mode M] [--zoom PCT] [--strict]",
         "one page painted as a PNG image", CmdRender},
        {"print",
         "pressel-cli print IN (--pdf OUT [--calibration NAME] | --printer NAME) [--from N] "
         "[--to M] [--design] [--background] [--strict]",
         "pages printed at true size into a PDF file or on a print queue", CmdPrint},
        {"calibration-sheet",
         "pressel-cli calibration-sheet (--printer NAME | --pdf OUT [--calibration NAME]) "
         "[--paper A4|Letter|...]",
         "the sheet that measures a print queue's offset and scale", CmdCalibrationSheet},
        {"calibrate",
         "pressel-cli calibrate NAME [--measured XA,YA,XB,YB [--paper P]] [--offset-x MM] "
         "[--offset-y MM] [--scale-x PCT] [--scale-y PCT] [--skew DEG] [--reset]",
         "show or set the calibration a print queue's jobs get", CmdCalibrate},
        {"list",
         "pressel-cli list DATA (--pdf OUT | --printer NAME) [--title T] [--paper P] "
         "[--landscape] [--grid] [--no-header] [--widths W,...] [--align A,...] "
         "[--data-encoding E]",
         "a tab-separated text file printed as a list with column headers", CmdList},
    };
    return commands;
}

} // namespace pressel::cli

using namespace pressel::cli;

static void PrintOverview() {
    std::cout << "pressel-cli: overlay printing forms without a display\n\nCommands:\n";
    // Each command gives two lines: its usage, then its summary indented below it.
    for (const auto &c : Commands())
        std::cout << "  " << c.usage << "\n      " << c.summary << "\n";
    std::cout << "\nA command that writes a file refuses to replace a read-only one unless "
                 "--force is given, and refuses an output that is one of its inputs.\n"
                 "Run 'pressel-cli COMMAND --help' for one command.\n";
}

int main(int argc, char **argv) {
    // Pages come and go by the thousand in a batch: keep freed memory for the next page
    // instead of handing it back to the system and faulting it in again.
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
    // Blocks of 32 MiB and more still get their own mapping, which is unmapped again when freed.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // A reader of a pipe that goes away is a write error of that output, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    // The environment's locale is taken for everything, then LC_NUMERIC is put back to "C" so
    // C-library number parsing and printing keep '.' as the decimal separator.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");
    // Registering the formats first lets every command load and save by file extension.
    pressel::RegisterStandardFormats();
    InstallCalibrationWarning();
    // No command at all prints the overview but exits with the usage code, unlike an explicit
    // --help.
    if (argc < 2) {
        PrintOverview();
        return kExitUsage;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        PrintOverview();
        return kExitOk;
    }
    // The command is found by a linear search of the table; a name matching none falls through to
    // the error below.
    for (const auto &c : Commands()) {
        if (name != c.name)
            continue;
        try {
            // Real fonts measure autosized texts and paint pages; no display is needed.
            if (name != "eval" && name != "split" && name != "calibrate")
                pressel::EnsureGuiApplication();
            // Runs before the command parses its own arguments.
            TakeForceOption(name, argc, argv);
            return c.run(argc, argv);
        } catch (const UsageError &e) {
            Message(e.what());
            std::cerr << "usage: " << c.usage << std::endl;
            return kExitUsage;
        } catch (const std::exception &e) {
            Message(e.what());
            return kExitFailed;
        }
    }
    // An unknown command is reported, then the overview lists the known ones.
    Message("unknown command \"" + name + "\"");
    PrintOverview();
    return kExitUsage;
}
