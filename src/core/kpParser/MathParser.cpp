/*
 * Evaluates an arithmetic expression text with a shift/reduce parser whose action table is built
 * at compile time and whose goto and rule-length tables are switch functions. Parse resets the
 * parser, pushes a bottom entry in state 0 and loops. On each pass, NextToken has scanned one
 * token into token_, and the table row of the top state picks shift, reduce, accept, stop or
 * error. Reduce computes a rule's value from the entries it pops and pushes the result in the
 * state GotoState gives. Syntax errors stop the loop through ErrorCode, calculation errors only
 * set MathError, and either makes ParseFailed true.
 */
#include "kpParser/MathParser.h"

#include <array>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>

namespace pressel {

namespace {

// Rows that BuildActions never fills keep aBadState, which Parse treats as an internal error.
enum ActKind : uint8_t { aBadState, aShift, aReduce, aAccept, aStop, aError };
struct Action {
    ActKind Kind = aBadState;
    uint8_t Arg = 0;
};
constexpr int kStates = 81;
constexpr int kTokens = 13;
using Row = std::array<Action, kTokens>;

constexpr Action Shift(int s) {
    return {aShift, static_cast<uint8_t>(s)};
}
constexpr Action Reduce(int r) {
    return {aReduce, static_cast<uint8_t>(r)};
}
constexpr Action Error(int c) {
    return {aError, static_cast<uint8_t>(c)};
}

constexpr Row Fill(Action a) {
    Row r{};
    for (auto &x : r)
        x = a;
    return r;
}

// The action table: a row names the tokens it acts on, every other token takes the
// row's fallback action.
constexpr std::array<Row, kStates> BuildActions() {
    using P = TMathParser;
    std::array<Row, kStates> t{};
    // Operand states: at the start, after "(", after a binary operator or after a function's "(".
    // Here "-" is unary and goes to 5, "!" stops the parse as a calculation error, and anything
    // else is error 3.
    for (int s : {0, 9, 12, 13, 14, 15, 16, 20, 40}) { // an operand is expected
        t[s] = Fill(Error(3));
        t[s][P::tkMinus] = Shift(5);
        t[s][P::tkOpen] = Shift(9);
        t[s][P::tkNumber] = Shift(10);
        t[s][P::tkFunction] = Shift(11);
        t[s][P::tkStop] = Action{aStop, 0};
    }
    // State 1 holds a complete top-level sum. Only "+", "-" or the end fit; a second number or a
    // stray ")" is error 4.
    t[1] = Fill(Error(4));
    t[1][P::tkPlus] = Shift(12);
    t[1][P::tkMinus] = Shift(13);
    t[1][P::tkEnd] = Action{aAccept, 0};
    // Term states: 2 at the start of a sum, 21 after "E +", 22 after "E -". A "*" or "/" extends
    // the term, and any other token reduces by rule 3, 1 or 2.
    const int termStates[3][2] = {{2, 3}, {21, 1}, {22, 2}};
    for (auto [s, rule] : termStates) {
        t[s] = Fill(Reduce(rule));
        t[s][P::tkTimes] = Shift(14);
        t[s][P::tkDivide] = Shift(15);
    }
    t[3] = Fill(Reduce(6));
    t[3][P::tkMod] = Shift(40);
    // The right side of "^" is a whole factor, so 2^3^2 is read as 2^(3^2).
    t[4] = Fill(Reduce(8));
    t[4][P::tkPower] = Shift(16);
    // After a unary minus only a number, function or "(" may follow, so "--3" is error 3. The
    // minus binds to that operand alone, so -2^2 is (-2)^2.
    t[5] = Fill(Error(3));
    t[5][P::tkNumber] = Shift(10);
    t[5][P::tkFunction] = Shift(11);
    t[5][P::tkOpen] = Shift(9);
    // A function name must be followed by "(", else error 5.
    t[11] = Fill(Error(5));
    t[11][P::tkOpen] = Shift(20);
    // Inside parentheses (19 after "(", 28 after a function's "(") only "+", "-" or ")" continue;
    // "(1 2" is error 6.
    const int parenStates[2][2] = {{19, 27}, {28, 29}};
    for (auto [s, close] : parenStates) {
        t[s] = Fill(Error(6));
        t[s][P::tkPlus] = Shift(12);
        t[s][P::tkMinus] = Shift(13);
        t[s][P::tkClose] = Shift(close);
    }
    // These states always reduce: 10 after a number, 17 after a unary minus, 23 and 24 after T*F
    // and T/F, 25 after a power, 27 after "( E )", 29 after a function call and 80 after F MOD F.
    const int reduceStates[10][2] = {{6, 10}, {8, 12}, {10, 15}, {17, 9},  {23, 4},
                                     {24, 5}, {25, 7}, {27, 14}, {29, 16}, {80, 100}};
    for (auto [s, rule] : reduceStates)
        t[s] = Fill(Reduce(rule));
    // T "*" F and T "/" F with "MOD" next: MOD binds tighter, so its left operand is that
    // F (2*7 MOD 4 is 2*(7 MOD 4)). Reducing first would leave MOD after a complete term,
    // which no state accepts.
    t[23][P::tkMod] = Shift(40);
    t[24][P::tkMod] = Shift(40);
    return t;
}

constexpr std::array<Row, kStates> kActions = BuildActions();

// Must list the same states as the operand rows in BuildActions, because GotoState relies on it
// for rules 9 to 16.
constexpr bool OperandState(int s) {
    return s == 0 || s == 9 || s == 12 || s == 13 || s == 14 || s == 15 || s == 16 || s == 20 ||
           s == 40;
}

// The state entered after reducing by a rule with `from` on top; -1 when the tables
// have no such transition.
int GotoState(int from, int rule) {
    // Rules 1 to 3 yield a sum, 4 to 6 a term, and 7, 8 and 100 a factor. Rules 9 and 10 yield a
    // power base, 12 an unsigned base and 14 to 16 a primary. The state below the popped symbols
    // picks the context.
    switch (rule) {
    case 1:
    case 2:
    case 3:
        return from == 0 ? 1 : from == 9 ? 19 : from == 20 ? 28 : -1;
    case 4:
    case 5:
    case 6:
        return (from == 0 || from == 9 || from == 20) ? 2 : from == 12 ? 21 : from == 13 ? 22 : -1;
    case 7:
    case 8:
    case 100:
        switch (from) {
        case 0:
        case 9:
        case 12:
        case 13:
        case 20:
            return 3;
        case 14:
            return 23;
        case 15:
            return 24;
        case 16:
            return 25;
        case 40:
            return 80;
        default:
            return -1;
        }
    case 9:
    case 10:
        return OperandState(from) ? 4 : -1;
    case 12:
        return OperandState(from) ? 6 : from == 5 ? 17 : -1;
    case 14:
    case 15:
    case 16:
        return (OperandState(from) || from == 5) ? 8 : -1;
    default:
        return -1;
    }
}

// Binary rules and "( E )" pop 3 symbols, a unary minus 2, and "f ( E )" 4; pass-through rules pop
// 1.
int RhsLength(int rule) {
    switch (rule) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 7:
    case 14:
    case 100:
        return 3;
    case 9:
        return 2;
    case 16:
        return 4;
    default:
        return 1;
    }
}

// A name's index is the function code stored in Entry::Function and matched by the enum below, so
// both lists must keep the same order.
constexpr const char *kFunctions[] = {"ABS",   "ATAN", "COS",  "EXP", "LN",
                                      "ROUND", "SIN",  "SQRT", "SQR", "TRUNC"};
enum { fAbs, fAtan, fCos, fExp, fLn, fRound, fSin, fSqrt, fSqr, fTrunc };

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

// Matching ignores case and needs whole words: "sqr" matches SQR but not SQRT, because both
// strings must end together.
bool SameUpper(std::string_view id, const char *name) {
    size_t i = 0;
    for (; i < id.size(); ++i)
        if (name[i] == 0 || Upper(id[i]) != name[i])
            return false;
    return name[i] == 0;
}

// Literals always use "." as the decimal point, whatever the process locale says.
locale_t CLocale() {
    // Created once on first use and kept for the life of the process.
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

constexpr int kMaxLiteral = 80;

// Literals of at most 18 digits without an exponent are exact integers over an exact
// power of ten, so one division gives the correctly rounded value without the general
// conversion.
bool FastLiteral(const char *s, size_t n, long double &v) {
    static constexpr long double kPow10[] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,
                                             1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
                                             1e14L, 1e15L, 1e16L, 1e17L, 1e18L};
    uint64_t m = 0;
    int digits = 0, fraction = -1;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] == '.') {
            fraction = 0;
            continue;
        }
        // A second "." never reaches here because the scanner stops at it. Any other character, or
        // a 19th digit, falls back to strtold_l.
        if (s[i] < '0' || s[i] > '9' || ++digits > 18)
            return false;
        m = m * 10 + static_cast<uint64_t>(s[i] - '0');
        if (fraction >= 0)
            ++fraction;
    }
    // For "12.5", m is 125 and fraction is 1, so v is 125 / 10. "7." has fraction 0 and is taken
    // as the integer 7.
    v = fraction > 0 ? static_cast<long double>(m) / kPow10[fraction] : static_cast<long double>(m);
    return true;
}
constexpr long double kInt64Limit = 9223372036854775808.0L; // 2^63

} // namespace

// 2.5 gives 2, 3.5 gives 4, and -2.5 gives -2 (floor -3 is odd, so it moves up). Infinities and
// NaN come back unchanged.
long double RoundHalfEven(long double x) {
    if (!std::isfinite(x))
        return x;
    long double f = std::floor(x);
    long double d = x - f;
    if (d > 0.5L)
        return f + 1;
    if (d < 0.5L)
        return f;
    return std::fmod(f, 2.0L) == 0 ? f : f + 1;
}

void TMathParser::NextToken() {
    const std::string &s = ParseString;
    const size_t n = s.size();
    // Position is 1-based, so s[Position - 1] is the character under it. Only spaces are skipped;
    // a tab is a bad token.
    while (Position <= n && s[Position - 1] == ' ')
        ++Position;
    // Clearing token_ gives every token Function -1 and Value 0 unless set below. A tokenLen_ of 0
    // leaves Position in place when an error rewinds.
    token_ = Entry{};
    tokenLen_ = 0;
    if (Position > n) {
        tokenKind_ = tkEnd;
        return;
    }
    const size_t start = Position - 1;
    const char c = Upper(s[start]);
    if (c == '!') {
        tokenKind_ = tkStop;
        return;
    }
    // A number is digits with at most one ".", capped at kMaxLiteral characters, then an optional
    // E, sign and at most four exponent digits. A second "." ends the literal.
    if (IsDigit(c) || c == '.') {
        const size_t limit = std::min(n, start + kMaxLiteral);
        size_t i = start;
        bool point = false;
        while (i < limit && (IsDigit(s[i]) || (s[i] == '.' && !point))) {
            point = point || s[i] == '.';
            ++i;
        }
        if (i - start == 1 && s[start] == '.') {
            tokenKind_ = tkBad;
            return;
        }
        if (i < limit && Upper(s[i]) == 'E') {
            ++i;
            if (i < limit && (s[i] == '+' || s[i] == '-'))
                ++i;
            for (int d = 0; d < 4 && i < limit && IsDigit(s[i]); ++d)
                ++i;
        }
        char buf[kMaxLiteral + 2];
        size_t k = 0;
        // ".5" is converted as "0.5". prefix remembers the added character when an error position
        // is mapped back to the text.
        const size_t prefix = s[start] == '.' ? 1 : 0;
        if (prefix)
            buf[k++] = '0';
        for (size_t j = start; j < i; ++j)
            buf[k++] = s[j];
        buf[k] = 0;
        long double v;
        size_t used = k;
        if (!FastLiteral(buf, k, v)) {
            char *end = buf;
            v = strtold_l(buf, &end, CLocale());
            used = static_cast<size_t>(end - buf);
        }
        // The literal counts only if the conversion used all of it and stayed finite. "1e"
        // converts only "1", and "1e9999" overflows.
        if (used == k && std::isfinite(v)) {
            tokenKind_ = tkNumber;
            token_.Value = v;
            tokenLen_ = i - start;
            Position = i + 1;
            return;
        }
        // A bad literal is both error code 7 and a MathError, and setting ErrorCode ends the Parse
        // loop. For "1e", strtold_l uses one character, so Position ends on the "e".
        MathError = true;
        ErrorCode = 7;
        tokenKind_ = tkBad;
        // An overflowing literal is parsed whole; point at its start then.
        Position = start + 1 + (used < k && used >= prefix ? used - prefix : 0);
        return;
    }
    // An identifier is a letter followed by letters, digits and "_". It is tried as a function,
    // then as MOD, then offered to OnGetVar.
    if (IsLetter(c)) {
        size_t i = start;
        while (i < n && (IsLetter(s[i]) || IsDigit(s[i]) || s[i] == '_'))
            ++i;
        const std::string_view id(s.data() + start, i - start);
        // Position moves past the identifier before the lookups, and an unknown name has tokenLen_
        // 0, so its error position is just after it.
        Position = i + 1;
        for (int f = 0; f < static_cast<int>(std::size(kFunctions)); ++f) {
            if (SameUpper(id, kFunctions[f])) {
                tokenKind_ = tkFunction;
                token_.Function = static_cast<int8_t>(f);
                tokenLen_ = id.size();
                return;
            }
        }
        if (SameUpper(id, "MOD")) {
            tokenKind_ = tkMod;
            tokenLen_ = id.size();
            return;
        }
        const size_t len = id.size();
        bool found = false;
        if (OnGetVar)
            OnGetVar(this, id, token_.Value, found);
        if (found) {
            tokenKind_ = tkNumber;
            tokenLen_ = len;
        } else {
            tokenKind_ = tkBad;
        }
        return;
    }
    switch (c) {
    case '(':
        tokenKind_ = tkOpen;
        break;
    case ')':
        tokenKind_ = tkClose;
        break;
    case '*':
        tokenKind_ = tkTimes;
        break;
    case '+':
        tokenKind_ = tkPlus;
        break;
    case '-':
        tokenKind_ = tkMinus;
        break;
    case '/':
        tokenKind_ = tkDivide;
        break;
    case '^':
        tokenKind_ = tkPower;
        break;
    default:
        tokenKind_ = tkBad;
        return;
    }
    // Single-character tokens advance one place; an unknown character leaves Position on itself.
    ++Position;
    tokenLen_ = 1;
}

void TMathParser::Push(uint8_t state, const Entry &e) {
    // Overflow is error 1, reported at the start of the token that did not fit. The bottom state-0
    // entry is one of the 15.
    if (top_ >= StackSize) {
        ErrorCode = 1;
        Position -= tokenLen_;
        return;
    }
    stack_[top_] = e;
    // The entry keeps the token's Value and Function, with the new state set on top.
    stack_[top_].State = state;
    ++top_;
}

// A calculation error keeps the value in hand and lets the parse run on.
long double TMathParser::Calc(bool ok, long double v) {
    if (!ok)
        MathError = true;
    return v;
}

long double TMathParser::ApplyFunction(int f, long double x) {
    // Outside its range a function is a calculation error and the argument stays in hand.
    auto ranged = [&](bool ok, long double (*fn)(long double)) { return Calc(ok, ok ? fn(x) : x); };
    const bool trig = x >= -9e18L && x <= 9e18L;
    const bool integral = x >= -1e9L && x <= 1e9L;
    switch (f) {
    case fAbs:
        return std::fabs(x);
    case fAtan:
        return std::atan(x);
    case fCos:
        return ranged(trig, [](long double v) { return std::cos(v); });
    case fExp:
        return ranged(x >= -11356 && x <= 11356, [](long double v) { return std::exp(v); });
    case fLn:
        return ranged(x > 0, [](long double v) { return std::log(v); });
    case fRound:
        return ranged(integral, RoundHalfEven);
    case fSin:
        return ranged(trig, [](long double v) { return std::sin(v); });
    case fSqrt:
        return ranged(x >= 0, [](long double v) { return std::sqrt(v); });
    case fSqr:
        return ranged(x >= -1e2466L && x <= 1e2466L, [](long double v) { return v * v; });
    case fTrunc:
        return ranged(integral, [](long double v) { return std::trunc(v); });
    default:
        throw std::logic_error("Invalid reduction");
    }
}

void TMathParser::Reduce(int rule) {
    const int len = RhsLength(rule);
    // Rules 11 and 13 appear in no table row, so reaching them is an internal error.
    if (rule == 11 || rule == 13)
        throw std::logic_error("Invalid reduction");
    // The bottom entry must stay below the popped symbols, because its state picks the goto.
    if (top_ - len < 1)
        throw std::logic_error("Bad token state");
    // r[0] is the leftmost popped entry. r[0] and r[2] are a binary rule's operands, r[1] is the
    // operand of a unary minus or the inside of parentheses, and a function call uses
    // r[0].Function with argument r[2].
    const Entry *r = &stack_[top_ - len];
    const long double a = r[0].Value;
    const long double b = len >= 3 ? r[2].Value : 0;
    long double v = a;
    // Sums, products and quotients that leave the floating range count as calculation
    // errors, like the guarded operators, instead of carrying an infinity on.
    auto finite = [this, a](long double x) {
        return Calc(std::isfinite(x), std::isfinite(x) ? x : a);
    };
    switch (rule) {
    case 1:
        v = finite(a + b);
        break;
    case 2:
        v = finite(a - b);
        break;
    case 4:
        v = finite(a * b);
        break;
    case 5:
        // Division by zero is a calculation error: the dividend is kept and MathError is set.
        v = b == 0 ? Calc(false, a) : finite(a / b);
        break;
    case 7: {
        // Powers are computed as exp(b * ln a), so the base must be above 0. 2^3 is exp(3 * ln 2),
        // about 8, while 0^2 and (-2)^2 are calculation errors.
        bool ok = a > 0;
        long double t = ok ? b * std::log(a) : 0;
        ok = ok && t >= -11356 && t <= 11356;
        v = Calc(ok, ok ? std::exp(t) : a);
        break;
    }
    case 100: {
        // Both MOD operands are first rounded half to even: 7.5 MOD 2 becomes 8 MOD 2, giving 0.
        // The sign follows the left operand as with C++ %, so -7 MOD 2 gives -1.
        long double l = RoundHalfEven(a), m = RoundHalfEven(b);
        bool ok = b != 0 && std::fabs(l) < kInt64Limit && std::fabs(m) < kInt64Limit && m != 0;
        if (ok) {
            int64_t li = static_cast<int64_t>(l), mi = static_cast<int64_t>(m);
            // x % -1 is always 0, and the smallest int64_t divided by -1 does not fit in int64_t,
            // so that case is answered directly.
            v = mi == -1 ? 0 : static_cast<long double>(li % mi);
        } else {
            v = Calc(false, a);
        }
        break;
    }
    case 9:
        v = -r[1].Value;
        break;
    case 14:
        v = r[1].Value;
        break;
    case 16:
        v = ApplyFunction(r[0].Function, r[2].Value);
        break;
    // Pass-through rules keep the single symbol's value, which v already holds as a.
    case 3:
    case 6:
    case 8:
    case 10:
    case 12:
    case 15:
        break;
    default:
        throw std::logic_error("Invalid reduction");
    }
    // After popping, the entry now on top gives the state GotoState continues from. The result
    // takes the slot of the first popped entry.
    top_ -= len;
    const int to = GotoState(stack_[top_ - 1].State, rule);
    if (to < 0)
        throw std::logic_error("Bad token state");
    stack_[top_].State = static_cast<uint8_t>(to);
    stack_[top_].Function = -1;
    stack_[top_].Value = v;
    ++top_;
}

void TMathParser::Parse() {
    // Each run resets the position, stack and error flags, so one parser can evaluate several
    // strings in turn.
    Position = 1;
    top_ = 0;
    ErrorCode = 0;
    MathError = false;
    bool done = false;
    Push(0, Entry{});
    NextToken();
    // The loop ends on accept, on "!", or as soon as a step sets ErrorCode: a table error, an
    // overflow in Push or a bad literal in NextToken.
    while (!done && ErrorCode == 0) {
        const Action a = kActions[stack_[top_ - 1].State][tokenKind_];
        switch (a.Kind) {
        case aShift:
            Push(a.Arg, token_);
            // After an overflow the token is not consumed, so Position still points at it.
            if (ErrorCode == 0)
                NextToken();
            break;
        case aReduce:
            Reduce(a.Arg);
            break;
        case aAccept:
            done = true;
            break;
        case aStop:
            MathError = true;
            done = true;
            break;
        case aError:
            ErrorCode = a.Arg;
            // Position had moved past the offending token, and stepping back by its length reports
            // where the token starts.
            Position -= tokenLen_;
            break;
        default:
            throw std::logic_error("Bad token state");
        }
    }
    // OnParseError hears only ErrorCode failures (codes 1 to 7); calculation errors and "!" show
    // only in MathError.
    if (ErrorCode != 0 && OnParseError)
        OnParseError(this, ErrorCode);
    ParseFailed = MathError || ErrorCode != 0;
    // On success the accepted sum is the top entry, in state 1.
    ParseValue = ParseFailed ? 0 : stack_[top_ - 1].Value;
}

} // namespace pressel
