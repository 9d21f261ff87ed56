// Writers of the captured bitmap: the program's own BMP writer and GDI+'s PNG, JPEG
// and GIF encoders. Every save returns 0 for success and non-zero for failure.
#pragma once
#include <windows.h>
#include <gdiplus.h>

class ImageEncoders {
public:
    ImageEncoders();  // starts GDI+ once for the life of the process

    int SaveBmp(HDC dc, HBITMAP bitmap, const char* fileName);
    int SavePng(HBITMAP bitmap, const char* fileName);
    int SaveJpeg(HBITMAP bitmap, const char* fileName, int quality);
    int SaveGif(HBITMAP bitmap, const char* fileName);

    // Index of the encoder whose MIME type is mimeType, its CLSID into clsid; -1 if none.
    static int FindEncoderClsid(const WCHAR* mimeType, CLSID* clsid);

    Gdiplus::GdiplusStartupInput startupInput;
    ULONG_PTR gdiplusToken;
    CLSID pngEncoder;
    CLSID jpegEncoder;
    CLSID gifEncoder;
    Gdiplus::EncoderParameters jpegParameters;  // holds exactly one parameter
    char encoderPath[MAX_PATH];

private:
    int SaveWithEncoder(HBITMAP bitmap, const char* fileName, const CLSID* encoder,
                        Gdiplus::EncoderParameters* parameters);
};
