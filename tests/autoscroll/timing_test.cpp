// The timer period of every mode and speed, the split of periods the timer
// cannot take, the readouts' number text and the wave's counters.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>

#include "autoscroll/autoscroll_state.h"
#include "autoscroll/speed_levels.h"
#include "view/viewport.h"

namespace {

constexpr uint32_t kWineMax = 65535; // timeGetDevCaps' wPeriodMax under Wine
constexpr uint32_t kNoLimit = 1000000;

TEST(SmoothPeriods, FollowTheTableAtEveryLevel)
{
    const uint32_t expected[20] = {1000, 500, 200, 100, 66, 50, 40, 33, 28, 25,
                                   22,   20,  18,  17,  15, 14, 13, 12, 11, 10};
    for (uint32_t level = 1; level <= 20; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(SmoothPeriodTable[level - 1], expected[level - 1]);
        const TimerPlan plan = computeTimerPeriod(ScrollMode::Smooth, level, kWineMax);
        EXPECT_EQ(plan.period, expected[level - 1]);
    }
}

// Only the other two modes count ticks per action: a smooth period is used
// as it is, however small the timer's largest period.
TEST(SmoothPeriods, AreNeverSplit)
{
    const TimerPlan plan = computeTimerPeriod(ScrollMode::Smooth, 1, 5);
    EXPECT_EQ(plan.period, 1000u);
    EXPECT_EQ(plan.ticksPerAction, 0u);
}

struct PeriodCase {
    const char* name;
    ScrollMode mode;
    uint32_t level;
    uint32_t maxTimerPeriod;
    uint32_t period;
    uint32_t ticksPerAction;
};

std::ostream& operator<<(std::ostream& os, const PeriodCase& c)
{
    return os << c.name;
}

class Periods : public testing::TestWithParam<PeriodCase> {};

TEST_P(Periods, GiveThePeriodAndTheTicksPerAction)
{
    const PeriodCase& c = GetParam();
    const TimerPlan plan = computeTimerPeriod(c.mode, c.level, c.maxTimerPeriod);
    EXPECT_EQ(plan.period, c.period);
    EXPECT_EQ(plan.ticksPerAction, c.ticksPerAction);
    // Whatever the split, the timer is never given more than it takes.
    EXPECT_LE(plan.period, c.maxTimerPeriod);
}

const PeriodCase kPeriods[] = {
    // HalfScreen: (61 - level) x 3000, level 61 taken as 3000.
    {"HalfScreen61", ScrollMode::HalfScreen, 61, kWineMax, 3000, 1},
    {"HalfScreen60", ScrollMode::HalfScreen, 60, kWineMax, 3000, 1},
    {"HalfScreen59", ScrollMode::HalfScreen, 59, kWineMax, 6000, 1},
    {"HalfScreen1Unsplit", ScrollMode::HalfScreen, 1, kNoLimit, 180000, 1},
    // 180000 / 2 is still above 65535; / 3 is not.
    {"HalfScreen1Wine", ScrollMode::HalfScreen, 1, kWineMax, 60000, 3},
    // Wave: (61 - level) x 200, level 61 taken as 100.
    {"Wave61", ScrollMode::Wave, 61, kWineMax, 100, 1},
    {"Wave60", ScrollMode::Wave, 60, kWineMax, 200, 1},
    {"Wave1", ScrollMode::Wave, 1, kWineMax, 12000, 1},
    // A period equal to the largest is split in two; one below is not.
    {"HalfScreenEqualToMax", ScrollMode::HalfScreen, 60, 3000, 1500, 2},
    {"HalfScreenOneBelowMax", ScrollMode::HalfScreen, 60, 3001, 3000, 1},
    {"WaveEqualToMax", ScrollMode::Wave, 61, 100, 50, 2},
    {"Wave59EqualToMax", ScrollMode::Wave, 59, 400, 200, 2},
    // A small largest period: the first N whose share fits.
    {"HalfScreen61Max1000", ScrollMode::HalfScreen, 61, 1000, 1000, 3},
    {"HalfScreen1Max1000", ScrollMode::HalfScreen, 1, 1000, 1000, 180},
    {"Wave1Max1000", ScrollMode::Wave, 1, 1000, 1000, 12},
    {"Wave1Max5000", ScrollMode::Wave, 1, 5000, 4000, 3},
    // Integer division: 12000 / 7 = 1714 is the first share at most 1750.
    {"Wave1Max1750", ScrollMode::Wave, 1, 1750, 1714, 7},
    // Wave 58 is 600 ms, under the largest: no split.
    {"Wave58Max1000", ScrollMode::Wave, 58, 1000, 600, 1},
};

INSTANTIATE_TEST_SUITE_P(Levels, Periods, testing::ValuesIn(kPeriods),
                         [](const testing::TestParamInfo<PeriodCase>& info) { return std::string(info.param.name); });

// Only a damaged settings file gives a level outside the range; it is
// taken at the nearest end, and no table entry past the end is read.
TEST(PeriodLevels, OutsideTheRangeCountAsTheNearestEnd)
{
    EXPECT_EQ(computeTimerPeriod(ScrollMode::Smooth, 0, kWineMax).period, 1000u);
    EXPECT_EQ(computeTimerPeriod(ScrollMode::Smooth, 21, kWineMax).period, 10u);
    EXPECT_EQ(computeTimerPeriod(ScrollMode::Smooth, 255, kWineMax).period, 10u);
    EXPECT_EQ(computeTimerPeriod(ScrollMode::HalfScreen, 0, kNoLimit).period, 180000u);
    EXPECT_EQ(computeTimerPeriod(ScrollMode::HalfScreen, 62, kWineMax).period, 3000u);
    EXPECT_EQ(computeTimerPeriod(ScrollMode::Wave, 0, kWineMax).period, 12000u);
    EXPECT_EQ(computeTimerPeriod(ScrollMode::Wave, 200, kWineMax).period, 100u);
}

TEST(SpeedLevels, RangeAndRememberedLevelOfEachMode)
{
    EXPECT_EQ(topLevel(ScrollMode::Smooth), 20u);
    EXPECT_EQ(topLevel(ScrollMode::HalfScreen), 61u);
    EXPECT_EQ(topLevel(ScrollMode::Wave), 61u);
    EXPECT_EQ(clampLevel(ScrollMode::Smooth, 0), 1u);
    EXPECT_EQ(clampLevel(ScrollMode::Smooth, 61), 20u);
    EXPECT_EQ(clampLevel(ScrollMode::Wave, 61), 61u);
    // Each mode keeps its own level.
    EXPECT_EQ(&rememberedLevel(ScrollMode::Smooth), &gAutoScroll.smoothLevel);
    EXPECT_EQ(&rememberedLevel(ScrollMode::HalfScreen), &gAutoScroll.halfScreenLevel);
    EXPECT_EQ(&rememberedLevel(ScrollMode::Wave), &gAutoScroll.waveLevel);
}

struct DecimalCase {
    uint32_t value;
    const char* text;
};

class Decimal : public testing::TestWithParam<DecimalCase> {};

TEST_P(Decimal, WritesTheDigitsAndANulIntoElevenBytes)
{
    char buffer[12];
    std::memset(buffer, 'x', sizeof buffer);
    char* result = formatDecimal(GetParam().value, buffer);
    EXPECT_EQ(result, buffer);
    EXPECT_STREQ(buffer, GetParam().text);
    // The twelfth byte is beyond the eleven the readouts give it.
    EXPECT_EQ(buffer[11], 'x');
}

INSTANTIATE_TEST_SUITE_P(Values, Decimal,
                         testing::Values(DecimalCase{0, "0"}, DecimalCase{7, "7"}, DecimalCase{10, "10"},
                                         DecimalCase{100, "100"}, DecimalCase{4294967295u, "4294967295"}));

// With the page showing lines 100 to 119 the wave writes line 120 into the
// top row next.
TEST(WaveCounters, PutInStepFollowTheShownPage)
{
    gViewport.topLine = 100;
    gViewport.visibleLines = 20;
    gAutoScroll.waveNextLine = 7;
    gAutoScroll.waveRow = 13;
    putWaveInStep();
    EXPECT_EQ(gAutoScroll.waveNextLine.load(), 120u);
    EXPECT_EQ(gAutoScroll.waveRow.load(), 1u);
    gViewport.topLine = 0;
    gViewport.visibleLines = 0;
}

// The lines a running scroll moves a minute, from its period: a smooth
// level-20 scroll moves a pixel every 10 ms, a 17-pixel line in 170 ms; a
// half-screen level-1 cycle shifts 10 of 21 lines every 180 s; a wave at
// its top level writes a line every 100 ms, whatever the timer can take.
TEST(ScrollRates, LinesPerMinuteOfEveryMode)
{
    const struct {
        ScrollMode mode;
        uint32_t level;
        uint32_t lineHeight;
        uint32_t visibleLines;
        double linesPerMinute;
    } cases[] = {
        {ScrollMode::Smooth, 20, 17, 30, 60000.0 / (10 * 17)},
        {ScrollMode::Smooth, 1, 20, 30, 3.0},
        {ScrollMode::Smooth, 5, 0, 30, 60000.0 / 66},
        {ScrollMode::HalfScreen, 1, 17, 21, 10 * 60000.0 / 180000},
        {ScrollMode::HalfScreen, 61, 17, 30, 15 * 20.0},
        {ScrollMode::HalfScreen, 61, 17, 1, 0},
        {ScrollMode::Wave, 61, 17, 30, 600},
        {ScrollMode::Wave, 1, 17, 30, 5},
        {ScrollMode::Wave, 41, 22, 30, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " level " << c.level);
        EXPECT_NEAR(scrollLinesPerMinute(c.mode, c.level, c.lineHeight, c.visibleLines), c.linesPerMinute, 1e-9);
    }
}

} // namespace
