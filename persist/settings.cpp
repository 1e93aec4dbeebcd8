// The file side of the settings: opening, reading and writing zorva.cfg,
// and moving the values between the file's record and the program.
#include "persist/settings.h"

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <vector>

#include "autoscroll/speed.h"
#include "persist/recent_files.h"
#include "persist/settings_file.h"
#include "res/resource.h"
#include "shell/app.h"
#include "shell/book.h"
#include "view/font.h"
#include "view/viewport.h"

// Moves settings between the program's globals, the speed slider and the main window on one side
// and the settings file on the other. Loading reads the whole file into memory, lays its fields
// over the current values and pushes the result out to the globals and windows; saving gathers the
// same values back and writes one complete image. The saved positions in gSettingsFile and the
// list in gRecentFiles outlive each call, so repeated loads merge into them. The main window and
// panel must exist before either direction runs, and applyStartPlacement has an effect only after
// a load has applied a placement.
Options gOptions;

namespace {

// The font is copied with memcpy both ways, so a difference in size would overrun one side or
// leave part of it stale.
static_assert(sizeof(FontDescription) == sizeof(LOGFONTA), "the stored font is a LOGFONTA");

// The placement the file gave, kept for the second application at start.
WINDOWPLACEMENT gLoadedPlacement = {};
bool gHavePlacement = false;

// Leaves restoredRect to the caller: saving fills it from the window, loading from the file.
FixedSettings currentSettings()
{
    FixedSettings fixed;
    std::memcpy(&fixed.font, &gFont.description, sizeof fixed.font);
    fixed.textColor = gFont.textColor;
    fixed.backgroundColor = gFont.backgroundColor;
    fixed.scrollMode = gScrollMode;
    fixed.smoothLevel = gSmoothLevel;
    fixed.halfScreenLevel = gHalfScreenLevel;
    fixed.waveLevel = gWaveLevel;
    fixed.autoOpenLast = gOptions.autoOpenLast;
    fixed.smoothNewLine = gOptions.smoothNewLine;
    fixed.instantHalfShift = gOptions.instantHalfShift;
    fixed.startMaximized = gOptions.startMaximized;
    return fixed;
}

void applyPlacement(const WindowRect& rect)
{
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    // Read first so that the fields not set below, such as the minimised and maximised positions,
    // keep the window's own values.
    GetWindowPlacement(gApp.mainWindow, &placement);
    placement.rcNormalPosition = {rect.left, rect.top, rect.right, rect.bottom};
    if (gOptions.startMaximized) {
        placement.showCmd = SW_SHOWMAXIMIZED;
        // Makes a window that is later minimised come back maximised rather than at its normal
        // size.
        placement.flags |= WPF_RESTORETOMAXIMIZED;
    } else {
        placement.showCmd = SW_SHOWNORMAL;
    }
    SetWindowPlacement(gApp.mainWindow, &placement);
    gLoadedPlacement = placement;
    gHavePlacement = true;
}

void applyFixedPart(const FixedSettings& fixed)
{
    std::memcpy(&gFont.description, &fixed.font, sizeof fixed.font);
    gFont.textColor = fixed.textColor;
    gFont.backgroundColor = fixed.backgroundColor;
    gScrollMode = fixed.scrollMode;
    gSmoothLevel = fixed.smoothLevel;
    gHalfScreenLevel = fixed.halfScreenLevel;
    gWaveLevel = fixed.waveLevel;
    // Looked up only after the three levels above are stored, since it picks the one belonging to
    // the file's mode.
    gSpeedLevel = clampLevel(fixed.scrollMode, rememberedLevel(fixed.scrollMode));
    // The panel starts with the Smooth range; only the other modes change it.
    if (fixed.scrollMode != ScrollMode::Smooth)
        SendDlgItemMessageA(gApp.panel, IDC_TB_SPEED, TBM_SETRANGE, TRUE, MAKELPARAM(1, 61));
    // Follows the range change because a trackbar clamps its position: level 45 would be cut to
    // the top of a shorter range.
    SendDlgItemMessageA(gApp.panel, IDC_TB_SPEED, TBM_SETPOS, TRUE, LPARAM(gSpeedLevel.load()));
    gOptions.autoOpenLast = fixed.autoOpenLast;
    gOptions.smoothNewLine = fixed.smoothNewLine;
    gOptions.instantHalfShift = fixed.instantHalfShift;
    gOptions.startMaximized = fixed.startMaximized;
    // Must come after startMaximized is stored, as applyPlacement reads it from gOptions.
    applyPlacement(fixed.restoredRect);
}

// An empty path gives the same result as a failed open, so callers test for one value.
HANDLE openSettingsFile(DWORD disposition)
{
    if (!gApp.settingsPath[0])
        return INVALID_HANDLE_VALUE;
    return CreateFileA(gApp.settingsPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// An empty file counts as read, with no bytes; a read that returns fewer bytes than the size is a
// failure.
bool readWholeFile(HANDLE file, std::vector<uint8_t>& bytes)
{
    DWORD high = 0;
    const DWORD size = GetFileSize(file, &high);
    // Far beyond any settings file this program writes: not read at all.
    if (size == INVALID_FILE_SIZE || high != 0 || size > 64u * 1024 * 1024)
        return false;
    bytes.resize(size);
    DWORD read = 0;
    return size == 0 || (ReadFile(file, bytes.data(), size, &read, nullptr) && read == size);
}

} // namespace

bool loadSettings()
{
    HANDLE file = openSettingsFile(OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
        gViewport.readingOffset = 0;
        return false;
    }
    std::vector<uint8_t> bytes;
    const bool read = readWholeFile(file, bytes);
    CloseHandle(file);
    if (!read) {
        gViewport.readingOffset = 0;
        return false;
    }

    // Starting from the current values lets a field that a short file lacks keep what the program
    // already has.
    FixedSettings fixed = currentSettings();
    readSettingsImage(gSettingsFile, bytes.data(), uint32_t(bytes.size()), fixed, gRecentFiles);
    // Only the first successful read applies the fixed part. Later loads still merge positions and
    // recent files, without undoing options, font or window changes made since.
    if (!gSettingsFile.headerApplied) {
        gSettingsFile.headerApplied = true;
        applyFixedPart(fixed);
    }
    // The lookup needs both name and size to match, and gives 0 for a book with no record.
    gViewport.readingOffset = savedOffset(gSettingsFile, gBook.currentFileName,
                                          uint32_t(std::strlen(gBook.currentFileName)), gBook.bookFileSize);
    return true;
}

void saveSettings()
{
    FixedSettings fixed = currentSettings();
    const ScrollMode mode = gScrollMode;
    // The slider holds the speed in use, so it is stored under the current mode before the levels
    // are copied again below; the copies made by currentSettings predate it.
    gSpeedLevel = uint32_t(SendDlgItemMessageA(gApp.panel, IDC_TB_SPEED, TBM_GETPOS, 0, 0));
    rememberedLevel(mode) = uint8_t(clampLevel(mode, gSpeedLevel));
    fixed.smoothLevel = gSmoothLevel;
    fixed.halfScreenLevel = gHalfScreenLevel;
    fixed.waveLevel = gWaveLevel;

    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    GetWindowPlacement(gApp.mainWindow, &placement);
    // A minimised window counts as not maximised.
    gOptions.startMaximized = placement.showCmd == SW_SHOWMAXIMIZED;
    fixed.startMaximized = gOptions.startMaximized;
    // The normal position is the restored rectangle even while the window is maximised or
    // minimised.
    const RECT& normal = placement.rcNormalPosition;
    fixed.restoredRect = {normal.left, normal.top, normal.right, normal.bottom};

    // Recorded before the image is built, or this book's position would miss the save.
    if (gBook.bookLoaded) {
        recordReadingPosition(gSettingsFile, gBook.previousFileName, uint32_t(std::strlen(gBook.previousFileName)),
                              gBook.bookFileSize, gViewport.readingOffset);
    }
    const std::vector<uint8_t> content = buildSettingsFile(gSettingsFile, fixed, gRecentFiles);

    // Opened only once the content is complete. OPEN_ALWAYS creates a missing file but does not
    // truncate an existing one.
    HANDLE file = openSettingsFile(OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE)
        return;
    // From the first byte, never shortened: readers go by the counts.
    DWORD written = 0;
    WriteFile(file, content.data(), DWORD(content.size()), &written, nullptr);
    CloseHandle(file);
}

void applyStartPlacement()
{
    if (!gOptions.startMaximized || !gHavePlacement)
        return;
    WINDOWPLACEMENT placement = gLoadedPlacement;
    // Set again on a copy, so the stored placement stays as the load left it.
    placement.showCmd = SW_SHOWMAXIMIZED;
    SetWindowPlacement(gApp.mainWindow, &placement);
}
