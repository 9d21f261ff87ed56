// Encodes the pixels of a BMP file as the program's PNG writer does and reports the size
// and the time (median of seven), with the band threads kept as in the program.
//
//     bench_encode.exe PICTURE.bmp [THREADS] [OUT.png]
#include "output/BandWorkers.h"
#include "output/BitmapPixels.h"
#include "output/PngEncoder.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, argv[1], IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    BitmapPixels pixels(std::malloc);
    if (!bitmap || !pixels.Fetch(bitmap)) {
        std::printf("cannot read %s\n", argv[1]);
        return 1;
    }
    const int threads = argc > 2 ? std::atoi(argv[2]) : 0;
    BandWorkers workers;
    KeptBlock rows;
    std::vector<double> times;
    size_t size = 0;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    for (int n = 0; n < 7; ++n) {
        EncodedBytes bytes(std::malloc);
        LARGE_INTEGER start, end;
        QueryPerformanceCounter(&start);
        const bool ok = EncodePng(pixels.pixels, pixels.width, pixels.height, &bytes, &rows, &workers, threads);
        QueryPerformanceCounter(&end);
        if (!ok) return 1;
        times.push_back(double(end.QuadPart - start.QuadPart) * 1000.0 / double(frequency.QuadPart));
        size = bytes.Size();
        if (n == 0 && argc > 3) {
            HANDLE f = CreateFileA(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            DWORD written = 0;
            WriteFile(f, bytes.Data(), DWORD(bytes.Size()), &written, nullptr);
            CloseHandle(f);
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("%zu bytes, median %.2f ms, best %.2f ms\n", size, times[3], times[0]);
    return 0;
}
