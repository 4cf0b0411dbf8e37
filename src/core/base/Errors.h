// Exception kinds of the whole engine: the general error kind and the kinds every folder
// raises. This header sits below every other folder of the core and includes none of them.
#pragma once
#include <stdexcept>
#include <string>

namespace pressel {

// The general error kind: model, stream, file and lookup errors.
class EKorvanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Errors of the stream reader and writer ("Stream read error", "Invalid stream format", ...).
class EStreamError : public EKorvanError {
public:
    using EKorvanError::EKorvanError;
};

// Files that cannot be opened or created.
class EFileError : public EKorvanError {
public:
    using EKorvanError::EKorvanError;
};

// The engine's own error kind, so callers can tell engine errors from others.
class EKPError : public EKorvanError {
public:
    using EKorvanError::EKorvanError;
};

class EKPConvertError : public EKPError {
public:
    using EKPError::EKPError;
};

// The runtime's conversion error: a text that should be a decimal integer is not one.
class EConvertError : public EKorvanError {
public:
    using EKorvanError::EKorvanError;
};

} // namespace pressel
