// Barcode regeneration (every barcode setter in a batch run) and picture decoding
// (every paint of a background scan converts it afresh).
#include "barcode/BarcodeGenerator.h"
#include "picture/PictureDecode.h"

#include <benchmark/benchmark.h>

using namespace pressel;

static void BM_BarcodeCode39WithText(benchmark::State &state) {
    TBarcodeGenerator g;
    g.SetOptions(TBarcodeGenerator::kShowText | TBarcodeGenerator::kCheckDigit);
    long n = 0;
    for (auto _ : state) {
        g.SetText("PRS" + std::to_string(100000 + (n++ % 100000)));
        benchmark::DoNotOptimize(g.BmpData().size());
    }
}
BENCHMARK(BM_BarcodeCode39WithText);

static void BM_BarcodeEAN13At600ppi(benchmark::State &state) {
    TBarcodeGenerator g;
    g.SetStyle(bsEAN13);
    g.SetOptions(TBarcodeGenerator::kShowText | TBarcodeGenerator::kCheckDigit);
    g.SetPixelsPerInch(600);
    long n = 0;
    for (auto _ : state) {
        g.SetText(std::to_string(400638133393LL + (n++ % 1000)));
        benchmark::DoNotOptimize(g.BmpData().size());
    }
}
BENCHMARK(BM_BarcodeEAN13At600ppi);

// A waybill's two-dimensional symbol: a tracking number and a Chinese address (GBK), new
// for every record.
static void BM_Barcode2D(benchmark::State &state) {
    TBarcodeGenerator g;
    g.SetStyle(TBarcodeStyle(state.range(0)));
    g.SetDensity(2);
    g.SetBarWidthMM(0.33f);
    long n = 0;
    for (auto _ : state) {
        g.SetText("SF" + std::to_string(1000000000 + (n++ % 100000)) +
                  " \xC9\xCF\xBA\xA3\xCA\xD0\xC6\xD6\xB6\xAB\xD0\xC2\xC7\xF8 100");
        benchmark::DoNotOptimize(g.BmpData().size());
    }
}
BENCHMARK(BM_Barcode2D)->Arg(bsQRCode)->Arg(bsDataMatrix)->Arg(bsPDF417);

// An A4 page scanned at 150 dpi, as a 24-bit BMP background.
static void BM_DecodeA4Bmp(benchmark::State &state) {
    TBitmap32 page(1240, 1754);
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            page.SetPixel(x, y, 0xFF000000u | uint32_t(x * y));
    const std::string file = EncodeBmp(page, 24);
    TBitmap32 out;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeBmp(file, out));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}
BENCHMARK(BM_DecodeA4Bmp)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
