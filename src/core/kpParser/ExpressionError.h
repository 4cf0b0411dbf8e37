// The error raised when a computed field's expression has a syntax error.
#pragma once
#include <stdexcept>

namespace pressel {

class EKPExpressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace pressel
