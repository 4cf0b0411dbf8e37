// TMathParser evaluates one arithmetic expression held as text: a table-driven
// shift/reduce parser with a fixed 15-entry stack, ten functions and a variable callback.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace pressel {

class TMathParser;

// Resolves an identifier: Found arrives false; the handler sets Value and Found when it
// knows VarName (the identifier exactly as written in the expression).
using TGetVarEvent = std::function<void(TMathParser *Sender, std::string_view VarName,
                                        long double &Value, bool &Found)>;
// Told the error code (1..7) when a parse ends with a syntax or number error.
using TParseErrorEvent = std::function<void(TMathParser *Sender, int ParseError)>;

class TMathParser {
public:
    // Token kinds of the scanner, in their table order.
    enum TokenKind : uint8_t {
        tkPlus,
        tkMinus,
        tkTimes,
        tkDivide,
        tkPower,
        tkOpen,
        tkClose,
        tkNumber,
        tkFunction,
        tkEnd,
        tkBad,
        tkStop,
        tkMod,
    };
    static constexpr int StackSize = 15;

    TMathParser() = default;

    std::string ParseString;
    TGetVarEvent OnGetVar;
    TParseErrorEvent OnParseError;

    // Evaluates ParseString. Syntax, number and calculation errors are reported through
    // ParseFailed, ErrorCode and MathError, never as exceptions.
    void Parse();

    long double ParseValue = 0; // result of the last Parse, 0 when it failed
    bool ParseFailed = false;   // the last Parse ended with an error of any kind
    uint8_t ErrorCode = 0;      // 0, or the syntax/number error code 1..7
    bool MathError = false;     // a calculation error happened
    size_t Position = 1;        // 1-based index of the next character to scan

private:
    // Function names are kept as their index in the name table, so a token carries no text.
    struct Entry {
        uint8_t State = 0;
        int8_t Function = -1;
        long double Value = 0;
    };

    void NextToken();
    void Push(uint8_t state, const Entry &e);
    void Reduce(int rule);
    long double Calc(bool ok, long double v);
    long double ApplyFunction(int f, long double x);

    Entry stack_[StackSize];
    int top_ = 0; // number of entries in use
    Entry token_;
    TokenKind tokenKind_ = tkEnd;
    size_t tokenLen_ = 0;
};

// Rounds to the nearest integer, halves to the even neighbour, whatever the FPU mode.
long double RoundHalfEven(long double x);

} // namespace pressel
