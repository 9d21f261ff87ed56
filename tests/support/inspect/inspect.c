/* Reads back, for the packaging test, what Windows itself would read, printed as UTF-8:
 *   gc_inspect link FILE.lnk    target=..., folder=... (working folder), arguments=...
 *   gc_inspect version FILE.exe file=a.b.c.d (the fixed version), product=... (the text)
 * Exit code 0, or 1 when the file cannot be read so. */
#define COBJMACROS
#include <windows.h>
#include <shlobj.h>
#include <stdio.h>

static void PrintUtf8(const char* key, const WCHAR* value) {
    char bytes[4 * MAX_PATH];
    int length = WideCharToMultiByte(CP_UTF8, 0, value, -1, bytes, sizeof bytes, NULL, NULL);
    printf("%s=%s\n", key, length > 0 ? bytes : "");
}

static int PrintLink(const WCHAR* file) {
    IShellLinkW* link = NULL;
    IPersistFile* persist = NULL;
    WCHAR text[MAX_PATH * 2];
    int status = 1;
    CoInitialize(NULL);
    if (FAILED(CoCreateInstance(&CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, &IID_IShellLinkW, (void**)&link)))
        return 1;
    if (SUCCEEDED(IShellLinkW_QueryInterface(link, &IID_IPersistFile, (void**)&persist)) &&
        SUCCEEDED(IPersistFile_Load(persist, file, STGM_READ))) {
        text[0] = 0;
        IShellLinkW_GetPath(link, text, MAX_PATH * 2, NULL, SLGP_RAWPATH);
        PrintUtf8("target", text);
        text[0] = 0;
        IShellLinkW_GetWorkingDirectory(link, text, MAX_PATH * 2);
        PrintUtf8("folder", text);
        text[0] = 0;
        IShellLinkW_GetArguments(link, text, MAX_PATH * 2);
        PrintUtf8("arguments", text);
        status = 0;
    }
    if (persist) IPersistFile_Release(persist);
    IShellLinkW_Release(link);
    return status;
}

static int PrintVersion(const WCHAR* file) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(file, &ignored);
    void* data;
    VS_FIXEDFILEINFO* fixed = NULL;
    WCHAR* product = NULL;
    UINT length = 0;
    if (size == 0 || !(data = HeapAlloc(GetProcessHeap(), 0, size))) return 1;
    if (!GetFileVersionInfoW(file, 0, size, data) ||
        !VerQueryValueW(data, L"\\", (void**)&fixed, &length) || !fixed) return 1;
    printf("file=%u.%u.%u.%u\n", (unsigned)HIWORD(fixed->dwFileVersionMS), (unsigned)LOWORD(fixed->dwFileVersionMS),
           (unsigned)HIWORD(fixed->dwFileVersionLS), (unsigned)LOWORD(fixed->dwFileVersionLS));
    if (VerQueryValueW(data, L"\\StringFileInfo\\041904E3\\ProductVersion", (void**)&product, &length) && product)
        PrintUtf8("product", product);
    return 0;
}

int main(void) {
    int count = 0;
    WCHAR** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments || count != 3) return 1;
    if (lstrcmpW(arguments[1], L"link") == 0) return PrintLink(arguments[2]);
    if (lstrcmpW(arguments[1], L"version") == 0) return PrintVersion(arguments[2]);
    return 1;
}
