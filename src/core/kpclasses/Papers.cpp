#include "kpclasses/Papers.h"

#include <cmath>

namespace pressel {

namespace {
struct PaperRow {
    const char *name;
    int code;
    double width, height;
};
const PaperRow kPapers[TStdPapers::kCount] = {
    {"Letter", 1, 8.5, 11},
    {"Legal", 5, 8.5, 14},
    {"C Sheet", 24, 17, 22},
    {"D Sheet", 25, 22, 34},
    {"E Sheet", 26, 34, 44},
    {"Tabloid", 3, 11, 17},
    {"Ledger", 4, 17, 11},
    {"Statement", 6, 5.5, 8.5},
    {"Executive", 7, 7.25, 10.5},
    {"A3", 8, 11.69, 16.535},
    {"A4", 9, 8.268, 11.69},
    {"A5", 11, 5.827, 8.268},
    {"B4", 12, 9.8425, 13.937},
    {"B5", 13, 7.165, 10.118},
    {"Folio", 14, 8.5, 13},
    {"Quarto", 15, 8.4646, 10.827},
    {"10- by 14-inch", 16, 10, 14},
    {"11- by 17-inch", 17, 11, 17},
    {"#9 Envelope", 19, 3.875, 8.875},
    {"#10 Envelope", 20, 4.125, 9.5},
    {"#11 Envelope", 21, 4.5, 10.375},
    {"#12 Envelope", 22, 4.75, 11},
    {"#14 Envelope", 23, 5, 11.5},
    {"DL Envelope", 27, 4.33, 8.66},
    {"C5 Envelope", 28, 6.378, 9.02},
    {"C3 Envelope", 29, 12.7559, 18.03},
    {"C4 Envelope", 30, 9.0157, 12.7559},
    {"C6 Envelope", 31, 4.488, 6.378},
    {"C65 Envelope", 32, 4.488, 9.02},
    {"B4 Envelope", 33, 9.8425, 13.8976},
    {"B5 Envelope", 34, 6.929, 9.8425},
    {"B6 Envelope", 35, 6.929, 4.921},
    {"Italy Envelope", 36, 4.33, 9.055},
    {"Monarch Envelope", 37, 3.875, 7.5},
    {"Personal Envelope", 38, 3.625, 6.5},
    {"US Std Fanfold", 39, 14.875, 11},
    {"German Std Fanfold", 40, 8.5, 12},
    {"German Legal Fanfold", 41, 8.5, 13},
    {"Customer Paper", 256, 8.5, 11},
};
} // namespace

int TStdPapers::PaperIndex(int paper) const {
    return paper >= 0 && paper < kCount ? paper : -1;
}

int TStdPapers::WindowsPaperCode(int paper) const {
    int i = PaperIndex(paper);
    return i < 0 ? 256 : kPapers[i].code;
}

bool TStdPapers::GetDimensions(int paper, double &height, double &width) const {
    int i = PaperIndex(paper);
    if (i < 0 || paper == kpCustomPaper)
        return false;
    height = kPapers[i].height;
    width = kPapers[i].width;
    return true;
}

std::vector<std::string> TStdPapers::PaperNames() const {
    std::vector<std::string> v;
    for (const auto &p : kPapers)
        v.emplace_back(p.name);
    return v;
}

TkpPaperSize TStdPapers::PaperAt(int index) const {
    return index >= 0 && index < kCount ? static_cast<TkpPaperSize>(index) : kpLetter;
}

TkpPaperSize TStdPapers::FindPaper(double height, double width) const {
    for (int i = 0; i < kCount; ++i)
        if (std::fabs(kPapers[i].height - height) <= 0.1 &&
            std::fabs(kPapers[i].width - width) <= 1.0)
            return static_cast<TkpPaperSize>(i);
    return kpCustomPaper;
}

const std::string &TStdPapers::Name(int paper) const {
    static const std::vector<std::string> names = PaperNames();
    static const std::string none;
    int i = PaperIndex(paper);
    return i < 0 ? none : names[i];
}

const TStdPapers &PaperTable() {
    static const TStdPapers table;
    return table;
}

} // namespace pressel
