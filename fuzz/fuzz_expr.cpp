// Expressions: TMathParser on the text, with a variable handler that knows a few names.
#include "kpParser/MathParser.h"

#include <cstddef>
#include <cstdint>

using namespace pressel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TMathParser parser;
    parser.ParseString.assign(reinterpret_cast<const char *>(data), size);
    parser.OnGetVar = [](TMathParser *, std::string_view name, long double &value, bool &found) {
        if (name.size() <= 3) {
            value = static_cast<long double>(name.size()) - 1.5L;
            found = true;
        }
    };
    parser.Parse();
    return 0;
}
