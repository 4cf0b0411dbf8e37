// Errors raised by the record splitter, the split template and the batch run. Messages are
// the texts the user sees, in UTF-8.
#pragma once
#include "base/Errors.h"

#include <string>

namespace pressel {

// A message of the batch printing window ("源文件为空!", "记录超出了文件范围!", ...).
class EBatchError : public EKorvanError {
public:
    using EKorvanError::EKorvanError;
};

} // namespace pressel
