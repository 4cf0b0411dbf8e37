// The error raised when a computed field's expression has a syntax error.
#pragma once
#include "base/Errors.h"

namespace pressel {

class EKPExpressionError : public EKPError {
public:
    using EKPError::EKPError;
};

} // namespace pressel
