// Qt's writers (the PDF writer, the image writers) over an output file that is completely
// written or not at all: a write-only device that hands every byte to a TOutputFile, whose
// first write error Commit reports with the file's name.
#pragma once
#include "text/OutputFile.h"

#include <QIODevice>

namespace pressel {

class TOutputDevice : public QIODevice {
public:
    explicit TOutputDevice(TOutputFile &out) : out_(out) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override {
        return out_.WriteSome(data, static_cast<size_t>(size));
    }

private:
    TOutputFile &out_;
};

} // namespace pressel
