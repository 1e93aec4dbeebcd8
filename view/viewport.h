// The reader's place in the laid-out book, the places to go back to, and
// the navigation commands. The arithmetic here knows no window system; the
// scroll bar, the readout and the repaint are in viewport_window.cpp.
#pragma once

#include <atomic>
#include <cstdint>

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
};

struct BackStack {
    uint32_t depth;
    uint32_t entries[kBackStackSize]; // oldest first
};

extern Viewport gViewport;
extern BackStack gBackStack;

// A view lower than one line still moves as if one line fitted, so that
// no page arithmetic runs below zero.
uint32_t pageLines();
// The width lines are laid out for: the view less its two margins, and at
// least 1 while the view is narrower than them (minimised).
uint32_t layoutWidth();
uint32_t maxTop();
void clampTopLine();

void pushBackStack(uint32_t line);
// Takes the newest entry as the top line; false when the stack is empty.
bool takeBackStack();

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
// The jump of Go to: pushes, moves, clamps. `percent` is 0 to 9999.
void moveToPercent(uint32_t percent);
// 0 to 100: where the top line starts in the text; 100 once the page
// reaches past it or shows where a smooth scroll ran out of text.
uint32_t percentShown();
// Marks the page as it stands as the one where the text ran out.
void markTextEndShown();
