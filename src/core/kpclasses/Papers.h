// The table of standard papers: names, printer paper codes and sizes in inches.
#pragma once
#include "kpclasses/KPTypes.h"

#include <string>
#include <vector>

namespace pressel {

class TStdPapers {
public:
    static constexpr int kCount = 39;
    int PaperIndex(int paper) const;       // -1 for anything but a paper
    int WindowsPaperCode(int paper) const; // 256 when unknown
    bool GetDimensions(int paper, double &height, double &width) const; // inches, portrait
    std::vector<std::string> PaperNames() const;
    TkpPaperSize PaperAt(int index) const; // kpLetter when out of range
    TkpPaperSize FindPaper(double height, double width) const;
    const std::string &Name(int paper) const;
};

// The one shared paper table.
const TStdPapers &PaperTable();

} // namespace pressel
