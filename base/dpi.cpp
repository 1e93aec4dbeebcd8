/*
 * Finds the DPI of a window, a monitor or the whole system, and scales sizes and rectangles by it.
 * The per-window and per-monitor calls are looked up at run time; where one is absent or fails,
 * the answer falls back to the system DPI, and that to 96. The scaling helpers round to the
 * nearest pixel through MulDiv.
 */
#include "base/dpi.h"

#include "base/app.h"

namespace {

// Looked up once: the exe must start on systems before Windows 8.1 and 10,
// which lack them, and import only the DLLs every Windows has.
template <typename Function>
Function systemFunction(const wchar_t* module, const char* name, bool load)
{
    // A module loaded here is never freed, because the function pointer is kept for the life of
    // the process. user32.dll is already in the process, so its handle is enough.
    HMODULE handle = load ? LoadLibraryW(module) : GetModuleHandleW(module);
    return handle ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(handle, name))) : nullptr;
}

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);

GetDpiForWindowFn dpiForWindowFunction()
{
    static const GetDpiForWindowFn function = systemFunction<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow", false);
    return function;
}

GetDpiForMonitorFn dpiForMonitorFunction()
{
    static const GetDpiForMonitorFn function = systemFunction<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor", true);
    return function;
}

int scaleAround(LONG value, LONG origin, UINT to, UINT from)
{
    // Only the distance from the origin is scaled: 300 around 100, from 96 to 144 DPI, gives 100 +
    // 200 x 144 / 96 = 400. On a monitor whose corner is not at 0, the rectangle thus stays in
    // place relative to that corner.
    return origin + MulDiv(value - origin, int(to), int(from));
}

} // namespace

UINT systemDpi()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : kDesignDpi;
}

UINT windowDpi(HWND window)
{
    if (const GetDpiForWindowFn function = dpiForWindowFunction()) {
        const UINT dpi = function(window);
        if (dpi > 0)
            return dpi;
    }
    return systemDpi();
}

UINT monitorDpi(const RECT& rect, POINT& origin)
{
    HMONITOR monitor = MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    // The origin is set on every path, so a caller can use it even when the monitor gives no
    // information.
    origin = GetMonitorInfoW(monitor, &info) ? POINT{info.rcMonitor.left, info.rcMonitor.top} : POINT{0, 0};
    if (const GetDpiForMonitorFn function = dpiForMonitorFunction()) {
        UINT x = 0;
        UINT y = 0;
        // MDT_EFFECTIVE_DPI: the scaling the user chose for that monitor.
        if (SUCCEEDED(function(monitor, 0, &x, &y)) && y > 0)
            return y;
    }
    return systemDpi();
}

int scaled(int pixels)
{
    // Until gApp.dpi is set it is 0, and sizes stay as designed. At 144 DPI, 3 pixels become 4.5,
    // rounded to 5.
    return MulDiv(pixels, int(gApp.dpi ? gApp.dpi : kDesignDpi), int(kDesignDpi));
}

RECT rectToDpi(const RECT& rect, UINT dpi, POINT origin)
{
    return {scaleAround(rect.left, origin.x, dpi, kDesignDpi), scaleAround(rect.top, origin.y, dpi, kDesignDpi),
            scaleAround(rect.right, origin.x, dpi, kDesignDpi), scaleAround(rect.bottom, origin.y, dpi, kDesignDpi)};
}

RECT rectFromDpi(const RECT& rect, UINT dpi, POINT origin)
{
    return {scaleAround(rect.left, origin.x, kDesignDpi, dpi), scaleAround(rect.top, origin.y, kDesignDpi, dpi),
            scaleAround(rect.right, origin.x, kDesignDpi, dpi), scaleAround(rect.bottom, origin.y, kDesignDpi, dpi)};
}
