// eval and fill: expressions and field data from the command line.
#include "Cli.h"

#include "kpParser/MathParser.h"
#include "kpclasses/FormFiles.h"
#include "text/DataEncoding.h"
#include "text/FormatFloat.h"

#include <iostream>

namespace pressel::cli {

int CmdEval(int argc, char **argv) {
    // Arguments are read from argv[2], past the program and command names; eval knows no options,
    // so any "--name" before "--" is a usage error.
    Args a = Args::Parse(argc, argv, 2, {}, {});
    if (a.help) {
        std::cout << "usage: pressel-cli eval [--] EXPR...\n\nEvaluates one expression and "
                     "prints its value (up to 15 significant digits). Several arguments are "
                     "joined by blanks into one expression; put -- before an expression that "
                     "starts with a dash. On failure prints \"error N\" (the syntax or number "
                     "error code) or \"math error\" and exits with 1.\n";
        return kExitOk;
    }
    if (a.positional.empty())
        throw UsageError("missing argument");
    // Arguments are joined with single blanks: the three arguments "1", "+", "2" become the
    // expression "1 + 2".
    std::string expression = a.positional[0];
    for (size_t i = 1; i < a.positional.size(); ++i)
        expression += " " + a.positional[i];
    TMathParser parser;
    parser.ParseString = expression;
    parser.Parse();
    if (parser.ParseFailed) {
        // A nonzero ErrorCode is a syntax or number error; a failure with code zero is reported as
        // a math error.
        if (parser.ErrorCode != 0)
            std::cout << "error " << int(parser.ErrorCode) << "\n";
        else
            std::cout << "math error\n";
        return kExitFailed;
    }
    // Always '.' as decimal separator and at most 15 significant digits, whatever the user's
    // locale.
    std::cout << FormatGeneral(parser.ParseValue, '.', 15) << "\n";
    return kExitOk;
}

int CmdFill(int argc, char **argv) {
    Args a = Args::Parse(argc, argv, 2, {"password"}, {"strict"});
    if (a.help) {
        std::cout << "usage: pressel-cli fill IN DATA.kpd OUT [--password P] [--strict]\n\nLoads "
                     "the form IN, fills its fields from the data file, computes the expressions "
                     "and saves the result as OUT by OUT's extension. "
                  << kStrictHelp << "\n";
        return kExitOk;
    }
    if (a.positional.size() != 3)
        throw UsageError(a.positional.size() < 3 ? "missing argument" : "too many arguments");
    TKPEngine engine;
    bool hasPassword = a.Has("password");
    std::string password = a.Get("password");
    // The password callback hands over the --password value and returns whether the option was
    // given, so without it the callback answers false.
    ReadForm(a.positional[0], a.Has("strict"), [&](TReadWarnings *skipped) {
        return OpenFormFile(
            engine, a.positional[0],
            [&](const std::string &, const std::string &, std::string &text) {
                text = password;
                return hasPassword;
            },
            skipped);
    });
    // Runs after the form is read; the output path is checked against the data file path.
    RefuseInputAsOutput(a.positional[2], {a.positional[1]});
    TStringList data;
    // The data file is read as text and split into the list's lines.
    data.SetText(ReadTextFile(a.positional[1])); // GBK, GB18030 or UTF-8
    engine.LoadFieldData(data);
    // Expressions are computed only after the field data is loaded, so they see the filled values.
    engine.CalculateExpressions();
    SaveForm(engine, a.positional[2]);
    return kExitOk;
}

} // namespace pressel::cli
