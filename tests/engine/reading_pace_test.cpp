// The reader's pace from moves seen over time, and the time left from it.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "engine/reading_pace.h"

namespace {

constexpr uint32_t kSecond = 1000;
constexpr uint32_t kMinute = 60 * kSecond;

// A move `lines` at `atMs`, or a jump there when `jump`.
struct Event {
    uint32_t atMs;
    int32_t lines;
    bool jump = false;
};

struct PaceCase {
    const char* name;
    std::vector<Event> events;
    double linesPerMinute; // 0: no pace yet
    uint32_t countedMs;
};

std::ostream& operator<<(std::ostream& os, const PaceCase& c)
{
    return os << c.name;
}

// One move every `everyMs` from `fromMs`, `count` moves of `lines` each.
std::vector<Event> steady(uint32_t fromMs, uint32_t everyMs, int count, int32_t lines)
{
    std::vector<Event> events;
    for (int k = 0; k < count; ++k)
        events.push_back({fromMs + uint32_t(k) * everyMs, lines});
    return events;
}

std::vector<Event> joined(std::vector<Event> a, const std::vector<Event>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Pace : public ::testing::TestWithParam<PaceCase> {};

TEST_P(Pace, FromTheMovesSeen)
{
    const PaceCase& c = GetParam();
    ReadingPace pace;
    for (const Event& e : c.events) {
        if (e.jump)
            pace.broken();
        else
            pace.moved(e.atMs, e.lines);
    }
    EXPECT_EQ(pace.countedMs(), c.countedMs);
    EXPECT_NEAR(pace.linesPerMinute(), c.linesPerMinute, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, Pace,
    ::testing::Values(
        PaceCase{"NothingMoved", {}, 0, 0},
        // The first move only starts the clock: its lines are not counted.
        PaceCase{"OneMoveStartsTheStretch", {{5 * kSecond, 30}}, 0, 0},
        // 30 lines every 30 s: 60 lines a minute, once two minutes are in.
        PaceCase{"JustUnderTwoMinutesHasNoPace", steady(0, 30 * kSecond, 4, 30), 0, 90 * kSecond},
        PaceCase{"TwoMinutesGiveThePace", steady(0, 30 * kSecond, 5, 30), 60, 2 * kMinute},
        // A gap of exactly two minutes is still reading; one over it is a pause.
        PaceCase{"GapOfTwoMinutesCounts", {{0, 10}, {2 * kMinute, 40}}, 20, 2 * kMinute},
        PaceCase{"PauseIsLeftOut",
                 joined(steady(0, 30 * kSecond, 5, 30), {{2 * kMinute + 2 * kMinute + 1, 500},
                                                         {4 * kMinute + 1 + 30 * kSecond, 15}}),
                 (120.0 + 15) / 2.5, 150 * kSecond},
        // Twenty-five minutes of moves: the first five drop out, the
        // pace is that of the last twenty.
        PaceCase{"OnlyTheLastTwentyMinutes",
                 joined(steady(0, kMinute, 6, 100), steady(6 * kMinute, kMinute, 20, 10)), 10, kPaceWindowMs},
        // The oldest stretch is cut to what fits, its lines in proportion.
        PaceCase{"OldestStretchCutInProportion",
                 joined({{0, 0}, {2 * kMinute, 120}}, steady(2 * kMinute + 90 * kSecond, 90 * kSecond, 13, 30)),
                 (30.0 + 13 * 30) / 20, kPaceWindowMs},
        // A pause does not age the pace: twenty minutes of reading around
        // an hour away are still the window.
        PaceCase{"PausesDoNotUseTheWindow",
                 joined(steady(0, kMinute, 11, 20), steady(70 * kMinute, kMinute, 11, 20)), 20, kPaceWindowMs},
        // A jump ends the stretch: the time up to it and its first move after
        // are not counted, so Go to or End is not read as a fast reader.
        PaceCase{"JumpIsNotReading",
                 {{0, 0}, {kMinute, 30}, {kMinute + 10 * kSecond, 0, true}, {kMinute + 20 * kSecond, 5000},
                  {2 * kMinute + 20 * kSecond, 30}},
                 30, 2 * kMinute},
        // Going back counts against the lines; a net move back has no pace.
        PaceCase{"BackMovesCountAgainst", {{0, 0}, {kMinute, 50}, {2 * kMinute, -10}}, 20, 2 * kMinute},
        PaceCase{"NetBackHasNoPace", {{0, 0}, {kMinute, 10}, {2 * kMinute, -30}}, 0, 2 * kMinute},
        // The tick count wraps after 49 days; the gap across it is short.
        PaceCase{"AcrossTheClockWrap", steady(UINT32_MAX - kMinute + 1, kMinute, 3, 40), 40, 2 * kMinute}));

struct TimeLeftCase {
    uint64_t lines;
    double linesPerMinute;
    int64_t minutes;
};

TEST(TimeLeft, LinesOverThePaceRoundedToMinutes)
{
    const TimeLeftCase cases[] = {
        {0, 60, 0},         {29, 60, 0},        {30, 60, 1},         {89, 60, 1},
        {600, 50, 12},      {13200, 60, 220},   {1000, 0, -1},       {1000, -5, -1},
        {5000000000ull, 1, 5000000000ll},
    };
    for (const TimeLeftCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines at " << c.linesPerMinute);
        EXPECT_EQ(minutesLeft(c.lines, c.linesPerMinute), c.minutes);
    }
}

TEST(TimeLeft, InHoursAndMinutes)
{
    const struct {
        int64_t minutes;
        const wchar_t* text;
    } cases[] = {
        {-1, L"\u2014"}, {0, L"0 мин"}, {59, L"59 мин"}, {60, L"1 ч"}, {61, L"1 ч 1 мин"}, {220, L"3 ч 40 мин"},
        {6000, L"100 ч"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minutes);
        EXPECT_EQ(durationText(c.minutes), c.text);
    }
}

TEST(TimeLeft, ChapterAndBookInOneLine)
{
    EXPECT_EQ(readingTimeText(12, 220), L"До конца главы: 12 мин, до конца книги: 3 ч 40 мин");
    EXPECT_EQ(readingTimeText(-1, -1), L"До конца главы: \u2014, до конца книги: \u2014");
    EXPECT_EQ(readingTimeText(-2, 75), L"До конца книги: 1 ч 15 мин");
    EXPECT_EQ(contentsTitleText(12, 220), L"Содержание (до конца главы: 12 мин, книги: 3 ч 40 мин)");
    EXPECT_EQ(contentsTitleText(-1, 3), L"Содержание (до конца главы: \u2014, книги: 3 мин)");
    EXPECT_EQ(contentsTitleText(-2, -1), L"Содержание (до конца книги: \u2014)");
}

} // namespace
