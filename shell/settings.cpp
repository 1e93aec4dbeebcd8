// The file side of the settings: opening, reading and writing zorva.cfg,
// and moving the values between the file's record and the program.
#include "shell/settings.h"

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/control.h"
#include "autoscroll/speed_controls.h"
#include "autoscroll/speed_levels.h"
#include "base/app.h"
#include "base/dpi.h"
#include "persist/recent_files.h"
#include "persist/settings_file.h"
#include "res/resource.h"
#include "shell/book.h"
#include "shell/full_screen.h"
#include "shell/view_menu.h"
#include "view/bookmarks.h"
#include "view/document.h"
#include "view/font.h"
#include "view/night_page.h"
#include "view/paint_guard.h"
#include "view/viewport.h"
#include "view/viewport_window.h"

Options gOptions;

namespace {

static_assert(sizeof(FontDescription) == sizeof(LOGFONTA), "the stored font is a LOGFONTA");

// The read at start placed the window, which may then be maximised.
bool gPlacementLoaded = false;

// The program keeps some settings in other types: the font as a LOGFONTA,
// what the timer's thread reads as atomics.
void copyInto(FontDescription& to, const LOGFONTA& from)
{
    std::memcpy(&to, &from, sizeof to);
}

void copyInto(LOGFONTA& to, const FontDescription& from)
{
    std::memcpy(&to, &from, sizeof to);
}

template <class T, class U>
void copyInto(std::atomic<T>& to, const U& from)
{
    to = T(from);
}

template <class T, class U>
void copyInto(T& to, const std::atomic<U>& from)
{
    to = T(from.load());
}

template <class T, class U>
void copyInto(T& to, const U& from)
{
    to = T(from);
}

// Each setting of the fixed part beside the record the program keeps it
// in, one row a setting: the read gives them to the program, the save takes
// them back. The window's place goes through its placement instead.
template <class Settings, class Pair>
void eachSetting(Settings& fixed, Pair&& pair)
{
    pair(fixed.font, gFont.description);
    // First, so that the pairs below are found where the state read puts them.
    pair(fixed.nightPage, gNight.on);
    pair(fixed.textColor, dayText());
    pair(fixed.backgroundColor, dayBackground());
    pair(fixed.night.stored, gNight.pairStored);
    pair(fixed.night.text, nightText());
    pair(fixed.night.background, nightBackground());
    pair(fixed.scrollMode, gAutoScroll.scrollMode);
    pair(fixed.smoothLevel, gAutoScroll.smoothLevel);
    pair(fixed.halfScreenLevel, gAutoScroll.halfScreenLevel);
    pair(fixed.waveLevel, gAutoScroll.waveLevel);
    pair(fixed.autoOpenLast, gOptions.autoOpenLast);
    pair(fixed.smoothNewLine, gOptions.smoothNewLine);
    pair(fixed.instantHalfShift, gAutoScroll.instantHalfShift);
    pair(fixed.startMaximized, gOptions.startMaximized);
    pair(fixed.findEncoding, gOptions.findEncoding);
    pair(fixed.fullScreenColumn, gOptions.fullScreenColumn);
}

FixedSettings currentSettings()
{
    FixedSettings fixed;
    eachSetting(fixed, [](auto& inFile, const auto& inProgram) { copyInto(inFile, inProgram); });
    return fixed;
}

void takeSettings(const FixedSettings& fixed)
{
    eachSetting(fixed, [](const auto& inFile, auto& inProgram) { copyInto(inProgram, inFile); });
}

// The restored place only: maximised while it is being created, the window
// loses that place, and a maximised placement set again afterwards puts it
// at the workspace's corner with its frame off the screen.
} // namespace

// The file holds the rectangle in 96-DPI units, as a program unaware of
// scaling reads and writes it; the window's place is in the pixels of the
// monitor it lies on.
RECT rectFromFile(const WindowRect& stored)
{
    const RECT rect = {stored.left, stored.top, stored.right, stored.bottom};
    POINT origin = {};
    const UINT dpi = monitorDpi(rect, origin);
    return rectToDpi(rect, dpi, origin);
}

WindowRect rectForFile(const RECT& rect)
{
    POINT origin = {};
    const UINT dpi = monitorDpi(rect, origin);
    const RECT stored = rectFromDpi(rect, dpi, origin);
    return {stored.left, stored.top, stored.right, stored.bottom};
}

namespace {

void applyPlacement(const WindowRect& rect)
{
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    GetWindowPlacement(gApp.mainWindow, &placement);
    placement.rcNormalPosition = rectFromFile(rect);
    placement.showCmd = SW_SHOWNORMAL;
    SetWindowPlacement(gApp.mainWindow, &placement);
    gPlacementLoaded = true;
}

// A first read after the start (the file was held then) finds the font
// made and perhaps a scroll running: it makes the font anew and puts the
// scroll in the mode read, and leaves the window where the reader has it.
void applyAfterStart(ScrollMode runningMode)
{
    {
        MainThreadPaintHold hold;
        SetTextColor(gFont.viewDc, gFont.textColor);
        SetBkColor(gFont.viewDc, gFont.backgroundColor);
        recreateFont();
        relayout();
    }
    InvalidateRect(gApp.view, nullptr, FALSE);
    showTitleBarForPage();
    showViewMarks();
    if (gAutoScroll.scrollMode != runningMode) {
        applyModeChange();
    } else {
        applyModeToSlider();
        if (gAutoScroll.autoScrollRunning)
            retimeAutoScroll();
    }
}

void applyFixedPart(const FixedSettings& fixed)
{
    // At start the font and the window are made from these values next.
    const bool atStart = gFont.font == nullptr;
    const ScrollMode runningMode = gAutoScroll.scrollMode;
    takeSettings(fixed);
    showEncodingMarks();
    if (!atStart) {
        applyAfterStart(runningMode);
        return;
    }
    gOptions.startFullScreen = fixed.fullScreen;
    // Closed in full screen, the window it came from may have been maximised.
    gOptions.startMaximized = fixed.startMaximized || (fixed.fullScreen && fixed.maximizedBeforeFullScreen);
    gAutoScroll.speedLevel = clampLevel(fixed.scrollMode, rememberedLevel(fixed.scrollMode));
    // The panel starts with the Smooth range; only the other modes change it.
    if (fixed.scrollMode != ScrollMode::Smooth)
        SendDlgItemMessageW(gApp.panel, IDC_TB_SPEED, TBM_SETRANGE, TRUE, MAKELPARAM(1, 61));
    SendDlgItemMessageW(gApp.panel, IDC_TB_SPEED, TBM_SETPOS, TRUE, LPARAM(gAutoScroll.speedLevel.load()));
    applyPlacement(fixed.restoredRect);
}

HANDLE openSettingsFile(DWORD access, DWORD disposition)
{
    if (!gApp.settingsPathW[0])
        return INVALID_HANDLE_VALUE;
    return CreateFileW(gApp.settingsPathW, access, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// On a read-only medium, or a file whose writes another program holds,
// the file can still be read: the places in it are not lost for that.
HANDLE openSettingsForReading()
{
    HANDLE file = openSettingsFile(GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        file = openSettingsFile(GENERIC_READ, OPEN_EXISTING);
    return file;
}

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

bool writeWholeFile(HANDLE file, const std::vector<uint8_t>& bytes)
{
    DWORD written = 0;
    return WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
}

// The old way, kept for when the file cannot be replaced: from the first
// byte, never shortened, since readers go by the counts.
void writeInPlace(const std::vector<uint8_t>& content)
{
    HANDLE file = openSettingsFile(GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE)
        return;
    writeWholeFile(file, content);
    CloseHandle(file);
}

// What an in-place write would leave: the new content, then whatever the
// file now holds beyond it. False when the file exists but cannot be read,
// since replacing it would then lose those bytes.
bool imageAsWrittenOver(const std::vector<uint8_t>& content, std::vector<uint8_t>& image)
{
    image = content;
    HANDLE file = openSettingsFile(GENERIC_READ, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    std::vector<uint8_t> old;
    const bool read = readWholeFile(file, old);
    CloseHandle(file);
    if (!read)
        return false;
    if (old.size() > content.size())
        image.insert(image.end(), old.begin() + std::ptrdiff_t(content.size()), old.end());
    return true;
}

enum class Replace { Done, NotPossible, Abandoned };

// A disk with no room even for an empty file: writing over the old file
// instead could stop half-way, where the new content outgrows it.
Replace whenNoTemporaryFile(DWORD error)
{
    return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? Replace::Abandoned : Replace::NotPossible;
}

// The whole new file goes to a temporary file beside the old one first and
// then takes its place in one rename, so a full disk, a crash or a second
// copy of the program never leaves half a file for the next start.
Replace replaceSettingsFile(const std::vector<uint8_t>& content)
{
    std::vector<uint8_t> image;
    if (!imageAsWrittenOver(content, image))
        return Replace::NotPossible;
    wchar_t tempPath[MAX_PATH];
    if (!GetTempFileNameW(gApp.exeFolderW, L"zrv", 0, tempPath))
        return whenNoTemporaryFile(GetLastError());
    HANDLE temp = CreateFileW(tempPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (temp == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        DeleteFileW(tempPath);
        return whenNoTemporaryFile(error);
    }
    const bool whole = writeWholeFile(temp, image) && FlushFileBuffers(temp);
    CloseHandle(temp);
    if (!whole) {
        // The disk is full or failing: writing over the old file now could
        // stop half-way, so it keeps what it has until the next save.
        DeleteFileW(tempPath);
        return Replace::Abandoned;
    }
    if (MoveFileExW(tempPath, gApp.settingsPathW, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Replace::Done;
    DeleteFileW(tempPath);
    return Replace::NotPossible;
}

// The place of the book on screen as the table in memory holds it, which a
// read has only added to: a failed read leaves the places of this run.
void takeSavedOffset()
{
    const uint32_t nameLength = uint32_t(std::strlen(gBook.currentFileName));
    gViewport.readingOffset = savedOffset(gSettingsFile, gBook.currentFileName, nameLength, gBook.bookFileSize);
    gBookmarks = gBook.bookLoaded ? bookmarksForText(savedBookmarks(gSettingsFile, gBook.currentFileName, nameLength,
                                                                    gBook.bookFileSize),
                                                     gDocument.length)
                                  : Bookmarks{};
}

} // namespace

bool loadSettings()
{
    HANDLE file = openSettingsForReading();
    if (file == INVALID_HANDLE_VALUE) {
        takeSavedOffset();
        return false;
    }
    std::vector<uint8_t> bytes;
    const bool read = readWholeFile(file, bytes);
    CloseHandle(file);
    if (!read) {
        takeSavedOffset();
        return false;
    }

    FixedSettings fixed = currentSettings();
    readSettingsImage(gSettingsFile, bytes.data(), uint32_t(bytes.size()), fixed, gRecentFiles);
    if (!gSettingsFile.headerApplied) {
        gSettingsFile.headerApplied = true;
        applyFixedPart(fixed);
    }
    takeSavedOffset();
    return true;
}

void saveSettings()
{
    const ScrollMode mode = gAutoScroll.scrollMode;
    rememberedLevel(mode) = uint8_t(clampLevel(mode, gAutoScroll.speedLevel));
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    GetWindowPlacement(gApp.mainWindow, &placement);
    // A minimised window counts as not maximised.
    gOptions.startMaximized = placement.showCmd == SW_SHOWMAXIMIZED;
    // In full screen the window that comes back is the one from before.
    if (gFullScreen.on) {
        placement = gFullScreen.before;
        gOptions.startMaximized = gFullScreen.wasMaximized;
    }

    FixedSettings fixed = currentSettings();
    fixed.fullScreen = gFullScreen.on;
    fixed.maximizedBeforeFullScreen = gFullScreen.on && gFullScreen.wasMaximized;
    fixed.restoredRect = rectForFile(placement.rcNormalPosition);

    if (gBook.bookLoaded) {
        const uint32_t nameLength = uint32_t(std::strlen(gBook.previousFileName));
        recordReadingPosition(gSettingsFile, gBook.previousFileName, nameLength, gBook.bookFileSize,
                              gViewport.readingOffset, gBook.encodingChoice);
        recordBookmarks(gSettingsFile, gBook.previousFileName, nameLength, gBook.bookFileSize, gBookmarks);
    }
    const std::vector<uint8_t> content = buildSettingsFile(gSettingsFile, fixed, gRecentFiles);

    if (!gApp.settingsPathW[0])
        return;
    // A file that is there but has not been read in this run (another
    // program held it at start) holds places, a list and a look that this
    // content, built from the built-in values, would replace; the next read
    // takes them up instead.
    const DWORD attributes = GetFileAttributesW(gApp.settingsPathW);
    if (!gSettingsFile.headerApplied && attributes != INVALID_FILE_ATTRIBUTES)
        return;
    // The reader made the file read-only: it is neither written nor replaced
    // (a rename would drop the mark), and the places stay in memory as when
    // a save fails.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        return;
    // Another program holding the file open keeps it from being replaced,
    // but may still let it be written.
    if (replaceSettingsFile(content) == Replace::NotPossible)
        writeInPlace(content);
}

void applyStartPlacement()
{
    // As the caption's button does it, from the restored place (which the
    // system has brought onto a monitor), so on that place's monitor.
    if (gOptions.startMaximized && gPlacementLoaded)
        ShowWindow(gApp.mainWindow, SW_MAXIMIZE);
    if (gOptions.startFullScreen && gPlacementLoaded)
        enterFullScreen();
}
