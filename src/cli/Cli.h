// Shared pieces of pressel-cli: argument parsing, messages and exit codes.
#pragma once
#include "korvanstream/ReadWarnings.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pressel {
class TKPEngine;
}

namespace pressel::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitRejected = 3; // a batch finished, but some groups went to the failure log

// Wrong usage: reported with the command's usage line, exit status 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Positional arguments and --options of one command. Options named in valueOptions
// take the next argument as their value; the others are flags.
struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool help = false;

    static Args Parse(int argc, char **argv, int first,
                      const std::vector<std::string> &valueOptions,
                      const std::vector<std::string> &flags);
    bool Has(const std::string &name) const { return options.count(name) > 0; }
    std::string Get(const std::string &name, const std::string &def = "") const;
    int GetInt(const std::string &name, int def) const;
};

// SaveFormFile, with the platform's canvases set up first for the formats that paint
// pages (pictures, RTF).
void SaveForm(TKPEngine &engine, const std::string &fileName);

// Reads the form file `in` through load (LoadFormFile or OpenFormFile given the list), fails
// on an extension no reader knows, and reports what the reader skipped, also when the read
// failed afterwards.
void ReadForm(const std::string &in, bool strict,
              const std::function<int(TReadWarnings *skipped)> &load);

// What the reader of the form file `in` skipped: one "IN:LINE: TEXT" line each on stderr;
// with strict (--strict), an error once they are printed.
void ReportSkipped(const std::string &in, const TReadWarnings &warnings, bool strict);
// The --strict paragraph of the commands' help.
constexpr const char *kStrictHelp =
    "What the form reader skips (an unknown class or property, an unknown value, a value of "
    "the wrong type) is reported on stderr as FILE:LINE: lines; --strict makes any of them an "
    "error (exit status 1, nothing written).";

// --force, taken out of the arguments of a command that writes files: such a command then
// replaces a read-only output; without it, it refuses to.
void TakeForceOption(const std::string &command, int &argc, char **argv);
// Refuses (EFileError naming both) an output that is the same file as one of the inputs.
void RefuseInputAsOutput(const std::string &output, const std::vector<std::string> &inputs);

// Prints "pressel-cli: MESSAGE" to stderr.
void Message(const std::string &text);

// The queue named by --calibration, checked (a usage error for a name no queue can have);
// says so on stderr when that queue has no calibration saved. Empty without the option.
std::string CalibrationOption(const Args &a);
// The --calibration paragraph of the commands' help.
constexpr const char *kCalibrationHelp =
    "A print queue gets its own calibration (see pressel-cli calibrate); --calibration NAME "
    "gives a PDF the calibration of the queue NAME, so it holds exactly what that queue would "
    "receive. A calibration file that cannot be read is an error: nothing is printed, and "
    "the message names the file and the line.";
// --background: the pages print their backgrounds too (the designer's 打印背景).
void ApplyBackgroundOption(const Args &a, TKPEngine &engine);
// The --background paragraph of the commands' help.
constexpr const char *kBackgroundHelp =
    "A page background (the scan of the pre-printed form) is not printed: the output is what "
    "goes onto the pre-printed paper. --background prints the backgrounds too, as the "
    "designer does while its View > 打印背景 is on, for a sheet on plain paper.";
// "DATA mixes encodings: of its 24 records, 12 are UTF-8 and 12 GBK; each record is read in
// its own encoding", counted in the sample of the data.
std::string MixedEncodingNote(const std::string &file, std::string_view sample);
// Raises an error naming the file and the line when the queue has a calibration file that
// cannot be read: a job that asked for a calibration is never printed without it.
void CheckCalibration(const std::string &queue);
// Makes the print pipeline fail a job whose calibration file became unreadable.
void InstallCalibrationWarning();

struct Command {
    const char *name;
    const char *usage;   // first line of --help
    const char *summary; // one line for the command list
    int (*run)(int argc, char **argv);
};

const std::vector<Command> &Commands();

// Command implementations.
int CmdNew(int argc, char **argv);
int CmdConvert(int argc, char **argv);
int CmdInfo(int argc, char **argv);
int CmdEval(int argc, char **argv);
int CmdFill(int argc, char **argv);
int CmdSplit(int argc, char **argv);
int CmdBatch(int argc, char **argv);
int CmdRender(int argc, char **argv);
int CmdPrint(int argc, char **argv);
int CmdCalibrationSheet(int argc, char **argv);
int CmdCalibrate(int argc, char **argv);
int CmdList(int argc, char **argv);

} // namespace pressel::cli
