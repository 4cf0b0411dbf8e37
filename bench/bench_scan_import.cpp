// A scan laid under a form: an A4 page scanned at 300 dpi (2480 x 3508 pixels) stored as a
// bitmap (grey scans as 8-bit, colour scans as 24-bit), and scaled to 96 pixels per inch for
// a page it does not fill.
#include "canvas/Bitmap.h"
#include "kpeditors/PictureImport.h"

#include <benchmark/benchmark.h>

using namespace pressel;

namespace {

TBitmap32 Scan(bool colour) {
    TBitmap32 b(2480, 3508);
    for (int y = 0; y < b.Height(); ++y) {
        TPixel32 *row = b.Scanline(y);
        for (int x = 0; x < b.Width(); ++x) {
            uint32_t g = 255 - uint32_t((x / 40 + y / 40) % 2) * 128 - uint32_t((x * 7 + y) % 3);
            row[x] = colour ? 0xFF000000u | (g << 16) | (((g + x) & 0xFF) << 8) | (y & 0xFF)
                            : 0xFF000000u | g * 0x010101u;
        }
    }
    return b;
}

void BM_StoreGreyScan(benchmark::State &state) {
    TBitmap32 scan = Scan(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeScanBitmap(scan, 300, 300));
}
BENCHMARK(BM_StoreGreyScan)->Unit(benchmark::kMillisecond);

void BM_StoreColourScan(benchmark::State &state) {
    TBitmap32 scan = Scan(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeScanBitmap(scan, 300, 300));
}
BENCHMARK(BM_StoreColourScan)->Unit(benchmark::kMillisecond);

void BM_ScaleScanTo96(benchmark::State &state) {
    TBitmap32 scan = Scan(false);
    for (auto _ : state)
        benchmark::DoNotOptimize(ResampleBitmap(scan, 794, 1123));
}
BENCHMARK(BM_ScaleScanTo96)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
