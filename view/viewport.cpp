#include "view/viewport.h"

#include <algorithm>

#include "view/document.h"

Viewport gViewport;
BackStack gBackStack;

namespace {

uint32_t startOf(uint32_t line)
{
    return lineStart(gLineTable, line);
}

} // namespace

uint32_t pageLines()
{
    return std::max<uint32_t>(gViewport.visibleLines, 1);
}

uint32_t layoutWidth()
{
    const uint32_t width = gViewport.viewWidth;
    return width > kSideMargins ? width - kSideMargins : 1;
}

uint32_t maxTop()
{
    const uint64_t count = gViewport.lineCount;
    const uint64_t visible = pageLines();
    return count + 1 > visible ? uint32_t(count + 1 - visible) : 0;
}

void clampTopLine()
{
    gViewport.topLine = std::min<uint32_t>(gViewport.topLine, maxTop());
}

void pushBackStack(uint32_t line)
{
    if (gBackStack.depth == kBackStackSize) {
        std::copy(gBackStack.entries + 1, gBackStack.entries + kBackStackSize, gBackStack.entries);
        gBackStack.depth = kBackStackSize - 1;
    }
    gBackStack.entries[gBackStack.depth++] = line;
}

bool takeBackStack()
{
    if (gBackStack.depth == 0)
        return false;
    // Not clamped: the paint corrects an entry past the end of a shorter layout.
    gViewport.topLine = gBackStack.entries[--gBackStack.depth];
    return true;
}

namespace {

// The bottom full row already shows the blank row after the text.
bool atBottom()
{
    return uint64_t(gViewport.topLine) + pageLines() - 1 >= gViewport.lineCount;
}

} // namespace

bool lineDown()
{
    gViewport.firstLineY = kTopMargin;
    if (atBottom())
        return false;
    gViewport.topLine = gViewport.topLine + 1;
    return true;
}

bool lineUp()
{
    gViewport.firstLineY = kTopMargin;
    if (gViewport.topLine == 0)
        return false;
    gViewport.topLine = gViewport.topLine - 1;
    return true;
}

bool pageDown()
{
    gViewport.firstLineY = kTopMargin;
    if (atBottom())
        return false;
    const uint32_t top = gViewport.topLine;
    pushBackStack(top);
    // atBottom() being false keeps both candidates positive.
    const uint32_t byPage = top + pageLines() - 1;
    const uint32_t lastPage = gViewport.lineCount - pageLines() + 1;
    gViewport.topLine = std::min(byPage, lastPage);
    return true;
}

bool pageUp()
{
    gViewport.firstLineY = kTopMargin;
    const uint32_t top = gViewport.topLine;
    if (top == 0)
        return false;
    pushBackStack(top);
    const uint32_t step = pageLines() - 1;
    gViewport.topLine = top > step ? top - step : 0;
    return true;
}

bool goHome()
{
    gViewport.firstLineY = kTopMargin;
    pushBackStack(gViewport.topLine);
    gViewport.topLine = 0;
    return true;
}

bool goEnd()
{
    gViewport.firstLineY = kTopMargin;
    const uint32_t count = gViewport.lineCount;
    if (count <= pageLines())
        return false;
    pushBackStack(gViewport.topLine);
    gViewport.topLine = count - pageLines() + 1;
    return true;
}

bool thumbTo(uint32_t line)
{
    gViewport.firstLineY = kTopMargin;
    gViewport.topLine = line;
    return true;
}

uint32_t firstLineFrom(uint32_t offset)
{
    const uint32_t count = gViewport.lineCount;
    const uint32_t* starts = gLineTable.cells + 1;
    return uint32_t(std::lower_bound(starts, starts + count, offset) - starts);
}

uint32_t lineHolding(uint32_t offset)
{
    const uint32_t count = gViewport.lineCount;
    const uint32_t first = firstLineFrom(offset);
    if (first == count)
        return count - 1; // inside the last line
    if (startOf(first) == offset || first == 0)
        return first;
    return first - 1;
}

void seekTopLineFor(uint32_t viewHeight)
{
    gViewport.endTopLine = UINT32_MAX;
    gViewport.visibleLines = viewHeight / std::max<uint32_t>(gViewport.lineHeight, 1);
    gViewport.topLine = lineHolding(gViewport.readingOffset);
    clampTopLine();
}

void moveToPercent(uint32_t percent)
{
    const uint64_t target = uint64_t(gDocument.length / 100) * percent;
    const uint32_t line = target > UINT32_MAX ? gViewport.lineCount.load() : firstLineFrom(uint32_t(target));
    pushBackStack(gViewport.topLine);
    gViewport.topLine = line;
    clampTopLine();
}

void markTextEndShown()
{
    gViewport.endFirstLineY = gViewport.firstLineY.load();
    gViewport.endTopLine = gViewport.topLine.load();
}

uint32_t percentShown()
{
    const uint32_t top = gViewport.topLine;
    if (uint64_t(top) + pageLines() > gViewport.lineCount || gDocument.length == 0)
        return 100;
    if (top == gViewport.endTopLine && gViewport.firstLineY == gViewport.endFirstLineY)
        return 100;
    return uint32_t(uint64_t(startOf(top)) * 100 / gDocument.length);
}
