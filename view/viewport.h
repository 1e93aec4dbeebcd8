// The reader's place in the laid-out book, the places to go back to, and
// the navigation commands. The arithmetic here knows no window system; the
// scroll bar, the readout and the repaint are in viewport_window.cpp.
#pragma once

#include <atomic>
#include <cstdint>

// The page's margins at 96 DPI; the viewport holds them at the window's DPI.
constexpr int32_t kTopMargin = 5;
constexpr uint32_t kSideMargins = 10;
constexpr uint32_t kBackStackSize = 5;

// Shared with the auto-scroll timer thread, so every field is read and
// written whole.
struct Viewport {
    std::atomic<uint32_t> topLine{0};
    std::atomic<uint32_t> visibleLines{0};
    std::atomic<uint32_t> lineCount{0};
    std::atomic<uint32_t> lineHeight{1};
    std::atomic<int32_t> firstLineY{kTopMargin};
    std::atomic<uint32_t> viewWidth{0};
    std::atomic<uint32_t> viewHeight{0};
    std::atomic<uint32_t> readingOffset{0};
    // The width the LineTable on screen was laid out for. Lines are justified
    // to it, also while the view has another width (a frame drag, a layout
    // that failed), and cut at the view's right edge when it is narrower.
    std::atomic<uint32_t> tableWidth{1};
    std::atomic<bool> documentShown{false};
    // The page where a smooth scroll ran out of text: the end is on it,
    // though its top line alone would not say so. Forgotten at a new layout.
    std::atomic<uint32_t> endTopLine{UINT32_MAX};
    std::atomic<int32_t> endFirstLineY{kTopMargin};
    // In full screen, the text is a centred column at most this many average
    // letters wide; 0 in a window, or for the whole width.
    std::atomic<uint32_t> columnLetters{0};
    // The margins in pixels at the window's DPI: the top one above the first
    // line, the left and right ones together.
    std::atomic<int32_t> topMargin{kTopMargin};
    std::atomic<uint32_t> sideMargins{kSideMargins};
};

// Text offsets of the places left, so that Back finds the same text after
// a new layout (font, width, a re-encode between single-byte encodings).
struct BackStack {
    uint32_t depth;
    uint32_t entries[kBackStackSize]; // oldest first
};

// Who pushes a Back entry of the page a jump leaves.
enum class BackPush : uint8_t {
    Always,        // Go to, the page keys
    WhenPageMoves, // Find: a match already on the page keeps it
    Never,         // Back itself
};

extern Viewport gViewport;
extern BackStack gBackStack;

inline int32_t topMargin() { return gViewport.topMargin; }
inline uint32_t sideMargins() { return gViewport.sideMargins; }

// A view lower than one line still moves as if one line fitted, so that
// no page arithmetic runs below zero.
uint32_t pageLines();
// The width lines are laid out for: the view less its two margins, and at
// least 1 while the view is narrower than them (minimised); no wider than
// the full-screen column.
uint32_t layoutWidth();
// The mean advance of the 33 small Russian letters of the view's font.
double averageLetterWidth();
// Where the text starts: the left margin, or the column's left edge.
int32_t textLeft();
uint32_t maxTop();
void clampTopLine();
// After the top line moved: clamped, and the reading position (the place
// saved for the book) taken from it.
void settlePlace();

// The first byte of the top line, or the end of the text below its last line.
uint32_t topOffset();
// The line a place goes back to: the one holding `offset`, or past the last
// line for the end of the text.
uint32_t lineAt(uint32_t offset);

// Pushes the place of the top line.
void pushBackStack();
// Takes the newest entry off; false when the stack is empty.
bool popBackStack(uint32_t& offset);
// Pops and jumps there without pushing; false when the stack is empty.
bool takeBackStack();

// The one jump far: the line holding `offset` to the top, clamped, the page
// at its line's top, a Back entry as `push` says. Whether the top line changed.
bool jumpToOffset(uint32_t offset, BackPush push);

// Each returns whether the top line moved (Home and a thumb drag always do).
bool lineDown();
bool lineUp();
bool pageDown();
bool pageUp();
bool goHome();
bool goEnd();
bool thumbTo(uint32_t line);

// The first line that starts at or after `offset`, or lineCount.
uint32_t firstLineFrom(uint32_t offset);
// The line that holds `offset` (the last line for an offset in it).
uint32_t lineHolding(uint32_t offset);
// Sets visibleLines for the height and puts the reading position on top.
void seekTopLineFor(uint32_t viewHeight);
// Where Go to jumps: the start of the first line at or after `percent`
// (0 to 9999) hundredths of the text, or its end.
uint32_t percentOffset(uint32_t percent);
// The jump of Go to.
void moveToPercent(uint32_t percent);
// 0 to 100: where the top line starts in the text; 100 once the page
// reaches past it or shows where a smooth scroll ran out of text.
uint32_t percentShown();
// Marks the page as it stands as the one where the text ran out.
void markTextEndShown();
