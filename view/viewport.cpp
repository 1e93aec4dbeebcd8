/*
 * Turns byte offsets of the text into line numbers and back through gLineTable, and moves the top
 * line within the range maxTop() allows. The movement commands first put firstLineY back to the
 * top margin, then change topLine. Where a Back entry is pushed, that comes before the change,
 * because pushBackStack() reads topLine. Places are kept as byte offsets, so a new table with
 * other line numbers can still find them. Nothing here repaints, and only settlePlace() writes
 * readingOffset.
 */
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

double averageLetterWidth()
{
    // а to я in Windows-1251, and ё.
    uint32_t sum = gCharWidths.width[0xB8];
    for (int letter = 0xE0; letter <= 0xFF; ++letter)
        sum += gCharWidths.width[letter];
    return sum / 33.0;
}

uint32_t layoutWidth()
{
    const uint32_t width = gViewport.viewWidth;
    const uint32_t full = width > sideMargins() ? width - sideMargins() : 1;
    const uint32_t letters = gViewport.columnLetters;
    if (letters == 0)
        return full;
    // Adding 0.5 rounds to the nearest pixel: 60 letters averaging 8.26 make 495.6, so a column of
    // 496.
    const uint32_t column = uint32_t(averageLetterWidth() * letters + 0.5);
    return column > 0 && column < full ? column : full;
}

int32_t textLeft()
{
    const uint32_t width = gViewport.viewWidth;
    const uint32_t used = layoutWidth();
    const uint32_t full = width > sideMargins() ? width - sideMargins() : 1;
    // A 496 pixel column in a 1000 pixel view starts at 252; text at full width starts after half
    // of the side margins.
    return used < full ? int32_t((width - used) / 2) : int32_t(sideMargins() / 2);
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

void settlePlace()
{
    clampTopLine();
    const uint32_t top = gViewport.topLine;
    // On a page of one row the top may equal lineCount, where no line starts; the reading position
    // then stays as it was.
    if (top < gViewport.lineCount)
        gViewport.readingOffset = startOf(top);
}

uint32_t topOffset()
{
    const uint32_t top = gViewport.topLine;
    return top < gViewport.lineCount ? startOf(top) : gDocument.length;
}

uint32_t lineAt(uint32_t offset)
{
    return offset < gDocument.length ? lineHolding(offset) : firstLineFrom(offset);
}

void pushBackStack()
{
    if (gBackStack.depth == kBackStackSize) {
        // A full stack loses its oldest entry; copying forwards is right here because the target
        // lies before the source.
        std::copy(gBackStack.entries + 1, gBackStack.entries + kBackStackSize, gBackStack.entries);
        gBackStack.depth = kBackStackSize - 1;
    }
    gBackStack.entries[gBackStack.depth++] = topOffset();
}

bool popBackStack(uint32_t& offset)
{
    if (gBackStack.depth == 0)
        return false;
    offset = gBackStack.entries[--gBackStack.depth];
    return true;
}

bool takeBackStack()
{
    uint32_t offset = 0;
    if (!popBackStack(offset))
        return false;
    // Pushing here would make the next Back return to the page just left.
    jumpToOffset(offset, BackPush::Never);
    return true;
}

bool jumpToOffset(uint32_t offset, BackPush push)
{
    // A smooth scroll stopped in mid-line leaves the page cut at its top.
    gViewport.firstLineY = topMargin();
    const uint32_t line = lineAt(offset);
    const uint32_t top = gViewport.topLine;
    const bool offPage = line < top || line >= uint64_t(top) + gViewport.visibleLines;
    if (push == BackPush::WhenPageMoves && !offPage)
        return false;
    if (push != BackPush::Never)
        pushBackStack();
    gViewport.topLine = line;
    clampTopLine();
    // The clamp can bring the page back to where it was, so this may be false although a Back
    // entry was pushed.
    return gViewport.topLine != top;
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
    gViewport.firstLineY = topMargin();
    if (atBottom())
        return false;
    gViewport.topLine = gViewport.topLine + 1;
    return true;
}

bool lineUp()
{
    gViewport.firstLineY = topMargin();
    if (gViewport.topLine == 0)
        return false;
    gViewport.topLine = gViewport.topLine - 1;
    return true;
}

bool pageDown()
{
    gViewport.firstLineY = topMargin();
    if (atBottom())
        return false;
    const uint32_t top = gViewport.topLine;
    pushBackStack();
    // atBottom() being false keeps both candidates positive.
    const uint32_t byPage = top + pageLines() - 1;
    const uint32_t lastPage = gViewport.lineCount - pageLines() + 1;
    // With 100 lines and 20 rows, top 10 goes to 29, so the old bottom row heads the new page; top
    // 70 stops at 81 instead of 89.
    gViewport.topLine = std::min(byPage, lastPage);
    return true;
}

bool pageUp()
{
    gViewport.firstLineY = topMargin();
    const uint32_t top = gViewport.topLine;
    if (top == 0)
        return false;
    pushBackStack();
    const uint32_t step = pageLines() - 1;
    // The same overlap of one row as pageDown(): 29 goes back to 10, and a top within the first
    // step goes to 0.
    gViewport.topLine = top > step ? top - step : 0;
    return true;
}

bool goHome()
{
    gViewport.firstLineY = topMargin();
    pushBackStack();
    gViewport.topLine = 0;
    return true;
}

bool goEnd()
{
    gViewport.firstLineY = topMargin();
    const uint32_t count = gViewport.lineCount;
    if (count <= pageLines())
        return false;
    pushBackStack();
    // The same line as maxTop(); the check above keeps the subtraction from wrapping.
    gViewport.topLine = count - pageLines() + 1;
    return true;
}

// Pushes no Back entry, so the many steps of one drag cannot drive the older places off the stack.
bool thumbTo(uint32_t line)
{
    gViewport.firstLineY = topMargin();
    gViewport.topLine = line;
    clampTopLine();
    return true;
}

uint32_t firstLineFrom(uint32_t offset)
{
    const uint32_t count = gViewport.lineCount;
    const uint32_t* starts = gLineTable.cells + 1;
    // The binary search relies on line starts in ascending order.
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

uint32_t percentOffset(uint32_t percent)
{
    const uint64_t target = uint64_t(gDocument.length / 100) * percent;
    // Tested before the cast, which would otherwise wrap a large percent to a place inside the
    // text.
    if (target > UINT32_MAX)
        return gDocument.length;
    const uint32_t line = firstLineFrom(uint32_t(target));
    return line < gViewport.lineCount ? startOf(line) : gDocument.length;
}

void moveToPercent(uint32_t percent)
{
    jumpToOffset(percentOffset(percent), BackPush::Always);
}

void markTextEndShown()
{
    // Written before endTopLine, which percentShown() reads first: whoever sees the new line also
    // sees its new offset.
    gViewport.endFirstLineY = gViewport.firstLineY.load();
    gViewport.endTopLine = gViewport.topLine.load();
}

uint32_t percentShown()
{
    const uint32_t top = gViewport.topLine;
    // This also keeps startOf() below within the table and the division away from zero.
    if (uint64_t(top) + pageLines() > gViewport.lineCount || gDocument.length == 0)
        return 100;
    if (top == gViewport.endTopLine && gViewport.firstLineY == gViewport.endFirstLineY)
        return 100;
    // In 32 bits the product would overflow from about 43 MB on.
    return uint32_t(uint64_t(startOf(top)) * 100 / gDocument.length);
}
