// What every command that writes a file checks about its output.
#include "Cli.h"

#include "text/OutputFile.h"

#include <sys/stat.h>

namespace pressel::cli {

namespace {
const char *const kWriters[] = {"new",  "convert",           "fill",     "batch", "render", "print",
                                "list", "calibration-sheet", "calibrate"};
} // namespace

void TakeForceOption(const std::string &command, int &argc, char **argv) {
    bool writes = false;
    for (const char *w : kWriters)
        writes = writes || command == w;
    if (!writes)
        return;
    bool force = false;
    int kept = 2;
    for (int i = 2; i < argc; ++i) {
        std::string s = argv[i];
        if (s == "--") { // what follows is positional
            while (i < argc)
                argv[kept++] = argv[i++];
            break;
        }
        if (s == "--force")
            force = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    TOutputFile::SetReplaceReadOnly(force, " (--force replaces it)");
}

void RefuseInputAsOutput(const std::string &output, const std::vector<std::string> &inputs) {
    struct stat out;
    if (output.empty() || ::stat(output.c_str(), &out) != 0 || !S_ISREG(out.st_mode))
        return; // a new file, or a FIFO or device that is written as it is
    for (const std::string &in : inputs) {
        struct stat st;
        if (!in.empty() && ::stat(in.c_str(), &st) == 0 && st.st_dev == out.st_dev &&
            st.st_ino == out.st_ino)
            throw std::runtime_error("Cannot create file " + output + ": it is the input " + in +
                                     " of this command, which it would replace");
    }
}

} // namespace pressel::cli
