/*
 * Checks the recent list through its two operations: bringToFront, which puts an opened path
 * first, and takeInReadList, which merges the list read from a file into the one in memory. Tables
 * of cases give the list before, the calls made on it and the list expected after. The helpers
 * turn plain vectors of paths into a RecentFiles and back, so the rows can be written and compared
 * as lists.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "persist/recent_files.h"

namespace {

using Paths = std::vector<std::string>;

// Fills the slots directly, not through bringToFront, so these entries do not count as opened in
// this run; the merge cases rely on that. Nothing is checked here: each path must fit a slot with
// its terminator, and there must be no more paths than slots.
RecentFiles listOf(const Paths& paths)
{
    RecentFiles list{};
    for (const std::string& path : paths)
        std::strcpy(list.slots[list.count++], path.c_str());
    return list;
}

// Only slots below count are read, so what lies in the others plays no part in a comparison.
Paths pathsOf(const RecentFiles& list)
{
    Paths paths;
    for (uint32_t slot = 0; slot < list.count; ++slot)
        paths.emplace_back(list.slots[slot]);
    return paths;
}

Paths numbered(int count)
{
    Paths paths;
    for (int k = 0; k < count; ++k)
        paths.push_back("C:\\books\\p" + std::to_string(k) + ".txt");
    return paths;
}

// These strings must stay above the tables that copy them: globals of one source file are
// initialised in the order they are written.
const std::string kLong = "C:\\books\\a rather long name.txt";
// The longest path a slot holds, one byte more, and more still; a path of
// 300 bytes (a UTF-8 path or an archive's entry) fits now.
const std::string kPathMax(kRecentPathMax, 'x');
const std::string kPathOver(kRecentPathMax + 1, 'y');
const std::string kPathFarOver(kRecentPathMax + 45, 'z');
const std::string kPath300(300, 'w');

// The accepted field is the return value, not a sign of change: an empty path returns true and
// leaves the list alone, while a path too long returns false and leaves it alone.
struct FrontCase {
    const char* what;
    Paths before;
    std::string path;
    bool accepted;
    Paths after;
};

// Moving slot 4 to the front shifts only slots 0 to 3 down by one; those after it stay. A new path
// in a full list shifts all and drops the last, here p9. Paths match only byte for byte over their
// whole length, so a different case or a prefix makes a new entry.
const FrontCase kFrontCases[] = {
    {"the first entry reopened", {"A.txt", "B.txt", "C.txt"}, "A.txt", true, {"A.txt", "B.txt", "C.txt"}},
    {"slot 4 of a full list",
     numbered(10),
     numbered(10)[4],
     true,
     {numbered(10)[4], numbered(10)[0], numbered(10)[1], numbered(10)[2], numbered(10)[3], numbered(10)[5],
      numbered(10)[6], numbered(10)[7], numbered(10)[8], numbered(10)[9]}},
    {"slot 4 of seven",
     numbered(7),
     numbered(7)[4],
     true,
     {numbered(7)[4], numbered(7)[0], numbered(7)[1], numbered(7)[2], numbered(7)[3], numbered(7)[5],
      numbered(7)[6]}},
    {"slot 9 of a full list",
     numbered(10),
     numbered(10)[9],
     true,
     {numbered(10)[9], numbered(10)[0], numbered(10)[1], numbered(10)[2], numbered(10)[3], numbered(10)[4],
      numbered(10)[5], numbered(10)[6], numbered(10)[7], numbered(10)[8]}},
    {"a first path", {}, "C:\\a.txt", true, {"C:\\a.txt"}},
    {"a new path over longer ones", {kLong, "B.txt"}, "C:\\c.txt", true, {"C:\\c.txt", kLong, "B.txt"}},
    {"an eleventh distinct path",
     numbered(10),
     "C:\\q.txt",
     true,
     {"C:\\q.txt", numbered(10)[0], numbered(10)[1], numbered(10)[2], numbered(10)[3], numbered(10)[4],
      numbered(10)[5], numbered(10)[6], numbered(10)[7], numbered(10)[8]}},
    {"paths differing in case", {"C:\\Book.txt"}, "C:\\book.txt", true, {"C:\\book.txt", "C:\\Book.txt"}},
    {"a prefix of an entry", {"C:\\a.txt"}, "C:\\a.tx", true, {"C:\\a.tx", "C:\\a.txt"}},
    {"an entry extended", {"C:\\a.tx", "B.txt"}, "C:\\a.txt", true, {"C:\\a.txt", "C:\\a.tx", "B.txt"}},
    {"an empty path", {"A.txt", "B.txt"}, "", true, {"A.txt", "B.txt"}},
    {"a path of 300 bytes", {"A.txt"}, kPath300, true, {kPath300, "A.txt"}},
    {"a path of the longest length", {"A.txt"}, kPathMax, true, {kPathMax, "A.txt"}},
    {"a path one byte longer", {"A.txt"}, kPathOver, false, {"A.txt"}},
    {"a path far longer", {"A.txt", "B.txt"}, kPathFarOver, false, {"A.txt", "B.txt"}},
};

TEST(RecentFiles, BringToFrontFollowsTheRulesOfTheList)
{
    for (const FrontCase& row : kFrontCases) {
        RecentFiles list = listOf(row.before);
        EXPECT_EQ(bringToFront(list, row.path.c_str()), row.accepted) << row.what;
        EXPECT_EQ(pathsOf(list), row.after) << row.what;
    }
}

TEST(RecentFiles, APathTakenFromItsOwnSlotMovesWhole)
{
    // The argument points into the list being rearranged, so its slot may be overwritten while
    // entries shift. The long name among short ones would show a path cut or mixed with a
    // neighbour.
    RecentFiles list = listOf({"A.txt", "B.txt", kLong, "D.txt"});
    EXPECT_TRUE(bringToFront(list, list.slots[2]));
    EXPECT_EQ(pathsOf(list), (Paths{kLong, "A.txt", "B.txt", "D.txt"}));
}

// A list read from the settings file meets the one in memory: what was
// opened in this run stays first, the rest is the file's.
struct ReadCase {
    const char* what;
    Paths before;    // as the last read left it
    Paths opened;    // brought to the front since, in this order
    Paths read;      // the file's list
    Paths after;
};

// In the third case the list stands at D, C, A before the read. D and C were opened and stay
// first; the file's X, C, A then adds X and A, as C is already there. A is kept only because the
// file has it. With eight opened, two places are left, so Z falls off. Repeats within the file's
// own list are not removed.
const ReadCase kReadCases[] = {
    {"nothing opened in this run", {"A.txt", "B.txt"}, {}, {"X.txt", "Y.txt"}, {"X.txt", "Y.txt"}},
    {"the old list read back after a failed save", {"A.txt", "B.txt"}, {"C.txt"}, {"A.txt", "B.txt"},
     {"C.txt", "A.txt", "B.txt"}},
    {"two opened, the file from another copy", {"A.txt"}, {"C.txt", "D.txt"}, {"X.txt", "C.txt", "A.txt"},
     {"D.txt", "C.txt", "X.txt", "A.txt"}},
    {"the first entry reopened counts as opened", {"A.txt", "B.txt"}, {"A.txt"}, {"X.txt"}, {"A.txt", "X.txt"}},
    {"an entry of the list moved up", {"A.txt", "B.txt", "C.txt"}, {"C.txt"}, {"A.txt", "B.txt", "C.txt"},
     {"C.txt", "A.txt", "B.txt"}},
    {"ten in all", {}, numbered(8), {"X.txt", "Y.txt", "Z.txt"},
     {numbered(8)[7], numbered(8)[6], numbered(8)[5], numbered(8)[4], numbered(8)[3], numbered(8)[2],
      numbered(8)[1], numbered(8)[0], "X.txt", "Y.txt"}},
    {"the file's repeats kept", {}, {}, {"X.txt", "X.txt"}, {"X.txt", "X.txt"}},
};

TEST(RecentFiles, AReadListKeepsTheEntriesOpenedInThisRunFirst)
{
    for (const ReadCase& row : kReadCases) {
        RecentFiles list = listOf(row.before);
        for (const std::string& path : row.opened)
            ASSERT_TRUE(bringToFront(list, path.c_str())) << row.what;
        // The merge must also remember which entries were opened, or the second read below would
        // treat them as old ones and let the file's list replace them.
        takeInReadList(list, listOf(row.read));
        EXPECT_EQ(pathsOf(list), row.after) << row.what;
        // Read again, as the next failed save would, it changes nothing.
        takeInReadList(list, listOf(row.read));
        EXPECT_EQ(pathsOf(list), row.after) << row.what << ", read twice";
    }
}

} // namespace
