// Qt's writers (the PDF writer, the image writers) over an output file that is completely
// written or not at all: a write-only device that hands every byte to a TOutputFile, whose
// first write error Commit reports with the file's name.
//
// The writers hand over a few dozen bytes at a time; the device gathers them and writes
// 64 kB at once, one write call per 64 kB of the file (a FIFO or a device is written as
// the bytes come). close() writes what is left: close
// the device before the file's Commit.
#pragma once
#include "text/OutputFile.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <memory>

namespace pressel {

class TOutputDevice : public QIODevice {
public:
    static constexpr size_t kBufferSize = size_t(64) << 10;

    explicit TOutputDevice(TOutputFile &out) : out_(out) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    void close() override {
        Flush();
        QIODevice::close();
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override {
        if (out_.Direct()) // a FIFO's or a device's reader gets the bytes as they come
            return out_.WriteSome(data, static_cast<size_t>(size));
        size_t n = static_cast<size_t>(size);
        while (n > 0) {
            if (used_ == 0 && n >= kBufferSize) { // whole buffers' worth go straight through
                size_t whole = n - n % kBufferSize;
                if (out_.WriteSome(data, whole) < 0)
                    return -1;
                data += whole;
                n -= whole;
                continue;
            }
            if (!buffer_)
                buffer_ = std::make_unique<char[]>(kBufferSize);
            size_t k = std::min(n, kBufferSize - used_);
            std::memcpy(buffer_.get() + used_, data, k);
            used_ += k;
            data += k;
            n -= k;
            if (used_ == kBufferSize && !Flush())
                return -1;
        }
        return size;
    }

private:
    bool Flush() {
        if (used_ == 0)
            return true;
        size_t n = used_;
        used_ = 0;
        return out_.WriteSome(buffer_.get(), n) >= 0;
    }

    TOutputFile &out_;
    std::unique_ptr<char[]> buffer_;
    size_t used_ = 0;
};

} // namespace pressel
