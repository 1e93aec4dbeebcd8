// The reader's pace and the time left from it, without a window system:
// moves of the top line come in with the time they were seen at, and the
// pace is the lines moved per minute over the last stretch of reading.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

constexpr uint32_t kPaceWindowMs = 20 * 60 * 1000;  // the reading the pace is taken over
constexpr uint32_t kPaceGapMs = 2 * 60 * 1000;      // a longer time without a move is a pause
constexpr uint32_t kPaceMinimumMs = 2 * 60 * 1000;  // reading counted before there is a pace

class ReadingPace {
public:
    // The top line moved by `lines` (down is positive) at `nowMs`, a clock
    // in milliseconds that may wrap. The time since the move before counts
    // as reading unless it was a pause, whose move only starts a new stretch.
    void moved(uint32_t nowMs, int32_t lines);
    // A jump, a new layout or a new book: the stretch under way ends here
    // uncounted, and the next move starts a new one.
    void broken();
    // Lines per minute, or 0 while fewer than two minutes are counted or
    // the reader has gone back further than on.
    double linesPerMinute() const;
    uint32_t countedMs() const { return countedMs_; }
    void clear();

private:
    struct Stretch {
        uint32_t ms;
        double lines;
    };
    std::deque<Stretch> stretches_; // oldest first, kPaceWindowMs at most in all
    uint32_t countedMs_ = 0;
    double lines_ = 0;
    bool started_ = false;
    uint32_t lastMs_ = 0;
};

// Minutes, rounded, to read `lines` at `linesPerMinute`; -1 without a pace.
int64_t minutesLeft(uint64_t lines, double linesPerMinute);
// "12 мин", "3 ч 40 мин", "2 ч", or "—" for -1.
std::wstring durationText(int64_t minutes);
// What the readout's tooltip says; `chapterMinutes` -2 when the book has no
// chapters (only the book's time is given).
std::wstring readingTimeText(int64_t chapterMinutes, int64_t bookMinutes);
// The same, shorter, for the contents dialog's title.
std::wstring contentsTitleText(int64_t chapterMinutes, int64_t bookMinutes);
