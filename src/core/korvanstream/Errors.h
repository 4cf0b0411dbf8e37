// Exception kinds of the document model and its streams.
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

} // namespace pressel
