// What a reader skips and reads on after: unknown classes and properties, unknown
// enumeration values, values of the wrong type. The reader goes on as before; a caller
// that passes a list learns about each skipped item (the designer shows the list after
// opening a file, pressel-cli prints it).
#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace pressel {

struct TReadWarning {
    int Line = 0;     // line of the text form it came from; 0 for a binary stream
    std::string Text; // "unknown property 'Lfet' of TKPText, skipped"
};
using TReadWarnings = std::vector<TReadWarning>;

// Where the binary stream made from a text form came from: pairs of an offset in the
// binary stream and the line of the text form, offsets rising.
using TStreamLines = std::vector<std::pair<size_t, int>>;

} // namespace pressel
