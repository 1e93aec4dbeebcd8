/*
 * Turns timed moves of the top line into a reading speed, and that speed into Russian text for the
 * time left. A counted move joins a queue and two running totals, which must change together
 * because the speed is read from the totals alone. Minutes come from dividing a line count by the
 * speed, and a negative result passes through to the text as a dash.
 */
#include "engine/reading_pace.h"

#include <cmath>

void ReadingPace::moved(uint32_t nowMs, int32_t lines)
{
    // Unsigned difference: right across a wrap of the 49-day tick count.
    const uint32_t gap = nowMs - lastMs_;
    const bool counts = started_ && gap <= kPaceGapMs;
    started_ = true;
    lastMs_ = nowMs;
    if (!counts)
        return;
    stretches_.push_back({gap, double(lines)});
    countedMs_ += gap;
    lines_ += lines;
    // Only the newest twenty minutes of reading count; the oldest stretch
    // is cut to what fits, its lines in proportion.
    while (countedMs_ > kPaceWindowMs) {
        Stretch& oldest = stretches_.front();
        const uint32_t excess = countedMs_ - kPaceWindowMs;
        // Also takes stretches of 0 ms, so the division below never has a zero divisor.
        if (oldest.ms <= excess) {
            countedMs_ -= oldest.ms;
            lines_ -= oldest.lines;
            stretches_.pop_front();
            continue;
        }
        // With 30000 ms too many, an oldest stretch of 60000 ms and 10 lines keeps 30000 ms and 5
        // lines.
        const double kept = oldest.lines * double(oldest.ms - excess) / double(oldest.ms);
        lines_ -= oldest.lines - kept;
        oldest.lines = kept;
        oldest.ms -= excess;
        countedMs_ -= excess;
    }
    if (stretches_.empty())
        lines_ = 0;
}

void ReadingPace::broken()
{
    // Stretches already counted stay, so the pace survives a jump.
    started_ = false;
}

double ReadingPace::linesPerMinute() const
{
    if (countedMs_ < kPaceMinimumMs || lines_ <= 0)
        return 0;
    return lines_ * 60000.0 / double(countedMs_);
}

void ReadingPace::clear()
{
    *this = ReadingPace();
}

int64_t minutesLeft(uint64_t lines, double linesPerMinute)
{
    // Written as a negation so that a NaN pace is refused too.
    if (!(linesPerMinute > 0))
        return -1;
    // Halves round up: 100 lines at 40 a minute are 2.5, given as 3.
    return int64_t(std::llround(double(lines) / linesPerMinute));
}

std::wstring durationText(int64_t minutes)
{
    if (minutes < 0)
        return L"\u2014";
    const int64_t hours = minutes / 60;
    const int64_t rest = minutes % 60;
    if (hours == 0)
        return std::to_wstring(rest) + L" мин";
    std::wstring text = std::to_wstring(hours) + L" ч";
    if (rest != 0)
        text += L" " + std::to_wstring(rest) + L" мин";
    return text;
}

std::wstring readingTimeText(int64_t chapterMinutes, int64_t bookMinutes)
{
    const std::wstring book = durationText(bookMinutes);
    // Only -2 drops the chapter; -1 still names it, with a dash.
    if (chapterMinutes == -2)
        return L"До конца книги: " + book;
    return L"До конца главы: " + durationText(chapterMinutes) + L", до конца книги: " + book;
}

std::wstring contentsTitleText(int64_t chapterMinutes, int64_t bookMinutes)
{
    const std::wstring book = durationText(bookMinutes);
    if (chapterMinutes == -2)
        return L"Содержание (до конца книги: " + book + L")";
    return L"Содержание (до конца главы: " + durationText(chapterMinutes) + L", книги: " + book + L")";
}
