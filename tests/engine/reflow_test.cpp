#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

#include "engine/document_text.h"
#include "engine/parallel.h"
#include "tests/support/threads.h"
#include "tests/support/notation.h"

namespace {

struct ImportedText {
    explicit ImportedText(const Bytes& file)
        : result(importText(file.empty() ? nullptr : file.data(), uint32_t(file.size())))
    {
    }
    ~ImportedText() { releaseDocumentText(result.text); }
    Bytes bytes() const { return Bytes(result.text.bytes, result.text.bytes + result.text.length); }

    ImportResult result;
};

// Every case is joined on 1, 2, 3 and 7 threads, with no book too small
// to be cut: the pieces must join into the one-thread text exactly.
class Reflow : public EachThreadCount {};

INSTANTIATE_TEST_SUITE_P(Threads, Reflow, eachThreadCount(), threadsName);

struct ReflowCase {
    const char* file;
    const char* text;
};

const ReflowCase kReflowCases[] = {
    {"one¶two¶", "one␣two␣"},
    {"Hello.¶World", "Hello.¶World"},
    {"a␣␣¶␣␣b", "a¶␣␣b"},
    {"x¶¶y", "x¶¶y"},
    {"⇥Title¶Text", "␣␣␣␣Title␣Text"},
    {"abc⇥¶xyz", "abc␣␣␣␣¶xyz"},
    {"a¶¶¶b␣c¶d", "a¶¶¶b␣c¶d"},
    {"p1␣end.¶¶¶Heading¶first␣line¶second.", "p1␣end.¶¶¶Heading¶first␣line␣second."},
    {"text¶", "text␣"},
    {"word¶¶", "word¶¶"},
    {"A:␣␣¶B", "A:¶B"},
    // Without a CR LF pair every LF, or failing those every CR, ends a line.
    {"one␊two␊", "one␣two␣"},
    {"Hello.␊World␊␊⇥Next␊␊␊x", "Hello.¶World¶¶␣␣␣␣Next¶¶¶x"},
    {"one␍two.␍␍x", "one␣two.¶¶x"},
    {"a␍b␊c", "a␍b␣c"},
    {"␊", "¶"},
    {"␣␣␣¶␣␣x", "␣␣␣x"},
    {"a␣⇥␣b¶c", "a␣␣␣␣␣␣b␣c"},
    {"x¶⇥indented¶", "x¶␣␣␣␣indented␣"},
    {"ab␍", "ab␣"},
    {"", ""},
    // Sentence ends and the Windows-1251 ellipsis end a paragraph; three
    // full stops count through their last one.
    {"Why?¶Yes!¶Wait\x85¶so;¶end...¶x", "Why?¶Yes!¶Wait\x85¶so;¶end...¶x"},
    // A lone CR or LF inside a line is an ordinary byte, also before a pair.
    {"a␍␍¶b␊¶c", "a␍␍␣b␊␣c"},
    // The first line of spaces with breakPending raised gives CR LF.
    {"␣␣¶¶x", "¶¶x"},
    // A later line of spaces only is joined like any other line.
    {"a¶␣␣¶b", "a¶␣b"},
    // A file ending in its only CR LF after spaces.
    {"␣␣¶", "␣"},
    {"¶", "¶"},
    {"¶¶", "¶¶"},
    // Spaces at the end of the file are dropped, TABs in front are kept.
    {"end⇥␣␣", "end␣␣␣␣"},
};

TEST_P(Reflow, FollowsTheParagraphRules)
{
    for (const ReflowCase& row : kReflowCases) {
        ImportedText imported(bytesOf(row.file));
        ASSERT_TRUE(imported.result.ok) << row.file;
        EXPECT_EQ(notationOf(imported.bytes()), row.text) << "file: " << row.file;
        EXPECT_EQ(imported.result.fileSize, bytesOf(row.file).size()) << row.file;
    }
}

TEST_P(Reflow, EmptyFileGivesEmptyTextWithInitialCapacity)
{
    ImportedText imported(Bytes{});
    ASSERT_TRUE(imported.result.ok);
    EXPECT_EQ(imported.result.text.length, 0u);
    EXPECT_EQ(imported.result.text.capacity, 20000u);
    EXPECT_EQ(imported.result.fileSize, 0u);
    EXPECT_NE(imported.result.text.bytes, nullptr);
}

TEST_P(Reflow, BufferStartsAtFileSizePlus20000AndIsZeroBehindTheText)
{
    const Bytes file = bytesOf("Hello.¶World");
    ImportedText imported(file);
    EXPECT_EQ(imported.result.text.capacity, file.size() + 20000);
    for (uint32_t k = imported.result.text.length; k < imported.result.text.capacity; ++k)
        ASSERT_EQ(imported.result.text.bytes[k], 0) << k;
}

TEST_P(Reflow, SevenThousandTabsGetTheirRoomAtOnceAndKeepEveryByte)
{
    Bytes file(7000, 0x09);
    const Bytes tail = bytesOf("text");
    file.insert(file.end(), tail.begin(), tail.end());
    ImportedText imported(file);
    ASSERT_TRUE(imported.result.ok);
    const DocumentText& text = imported.result.text;
    ASSERT_EQ(text.length, 28004u);
    // The text's own size and the slack: never grown in steps.
    EXPECT_EQ(text.capacity, 28004u + 20000u);
    for (uint32_t k = 0; k < 28000; ++k)
        ASSERT_EQ(text.bytes[k], 0x20) << k;
    EXPECT_EQ(notationOf(text.bytes + 28000, 4), "text");
}

TEST_P(Reflow, ThirtyThousandTabsInShortLinesStayInsideTheBuffer)
{
    // Every line adds three bytes; the buffer grows several times, and ASan
    // sees any write past its end.
    Bytes file;
    for (int k = 0; k < 30000; ++k) {
        const Bytes line = bytesOf("⇥x⇥¶");
        file.insert(file.end(), line.begin(), line.end());
    }
    ImportedText imported(file);
    ASSERT_TRUE(imported.result.ok);
    const Bytes expectedLine = bytesOf("␣␣␣␣x␣␣␣␣¶");
    ASSERT_EQ(imported.result.text.length, 30000u * expectedLine.size());
    // A book of indented lines costs its text and the slack, nothing more.
    EXPECT_EQ(imported.result.text.capacity, imported.result.text.length + kImportSlack);
    const Bytes text = imported.bytes();
    for (size_t k = 0; k < text.size(); ++k)
        ASSERT_EQ(text[k], expectedLine[k % expectedLine.size()]) << k;
}

TEST_P(Reflow, LongLineWithoutSpaceAndOnlyCrLfPairsAreCopiedWhole)
{
    Bytes line(3 * 1024 * 1024, 'w');
    ImportedText longLine(line);
    EXPECT_EQ(longLine.bytes(), line);

    Bytes pairs;
    for (int k = 0; k < 5000; ++k) {
        pairs.push_back(0x0D);
        pairs.push_back(0x0A);
    }
    ImportedText onlyPairs(pairs);
    EXPECT_EQ(onlyPairs.bytes(), pairs);
}

// The rules written out the slow way, byte by byte, to compare the fast
// scanning import against on random files.
Bytes reflowByTheRules(const Bytes& file)
{
    // A book without a CR LF pair is read with every LF, or failing those
    // every CR, written out as CR LF.
    bool anyPair = false;
    bool anyLf = false;
    for (size_t k = 0; k < file.size(); ++k) {
        anyPair = anyPair || (file[k] == 0x0D && k + 1 < file.size() && file[k + 1] == 0x0A);
        anyLf = anyLf || file[k] == 0x0A;
    }
    Bytes f;
    for (uint8_t b : file) {
        if (!anyPair && b == (anyLf ? 0x0A : 0x0D)) {
            f.push_back(0x0D);
            f.push_back(0x0A);
        } else {
            f.push_back(b);
        }
    }
    Bytes out;
    bool breakPending = false;
    size_t pos = 0;
    auto isPair = [&](size_t k) { return k + 1 < f.size() && f[k] == 0x0D && f[k + 1] == 0x0A; };
    for (;;) {
        size_t e = pos;
        while (e < f.size() && f[e] != 0x09 && !isPair(e))
            ++e;
        if (e == f.size()) {
            size_t end = e;
            while (end > pos && f[end - 1] == 0x20)
                --end;
            out.insert(out.end(), f.begin() + pos, f.begin() + end);
            return out;
        }
        if (f[e] == 0x09) {
            out.insert(out.end(), f.begin() + pos, f.begin() + e);
            out.insert(out.end(), 4, 0x20);
            pos = e + 1;
            continue;
        }
        if (isPair(e + 2))
            breakPending = true;
        if (e == pos) {
            out.push_back(0x0D);
            out.push_back(0x0A);
            pos = e + 2;
            continue;
        }
        size_t end = e;
        while (end > pos && f[end - 1] == 0x20)
            --end;
        out.insert(out.end(), f.begin() + pos, f.begin() + end);
        const uint8_t last = end > pos ? f[end - 1] : 0;
        const bool sentence = end > pos && (last == 0x2E || last == 0x21 || last == 0x3F ||
                                            last == 0x85 || last == 0x3A || last == 0x3B);
        const bool indentedNext = e + 2 < f.size() && (f[e + 2] == 0x20 || f[e + 2] == 0x09);
        bool crlf;
        if (breakPending) {
            breakPending = false;
            crlf = true;
        } else if (end == pos && pos == 0) {
            crlf = false;
        } else {
            crlf = sentence || indentedNext;
        }
        if (crlf) {
            out.push_back(0x0D);
            out.push_back(0x0A);
        } else {
            out.push_back(0x20);
        }
        pos = e + 2;
    }
}

TEST_P(Reflow, MatchesTheRulesOnRandomFiles)
{
    // A small alphabet makes every rule fire often, lone CR and LF included;
    // every third file has only LF or only CR line ends.
    const uint8_t alphabet[] = {'a', 'b', 0x20, 0x20, 0x2E, 0x3A, 0x85, 0x09, 0x0D, 0x0A, 0x0D, 0x0A, 0x00, 0xFF};
    std::mt19937 random(20261222);
    for (int round = 0; round < 6000; ++round) {
        Bytes file(random() % 200);
        const uint8_t banned = round % 3 == 1 ? 0x0D : round % 3 == 2 ? 0x0A : 0x01;
        for (uint8_t& b : file) {
            do
                b = alphabet[random() % sizeof alphabet];
            while (b == banned);
        }
        ImportedText imported(file);
        ASSERT_TRUE(imported.result.ok);
        ASSERT_EQ(notationOf(imported.bytes()), notationOf(reflowByTheRules(file)))
            << "file: " << notationOf(file);
    }
}

// Texts built so that every rule fires near every place a cut can fall:
// runs of empty lines, lines of spaces, lines of TABs or ending in one,
// sentence ends and indented lines, in each of the three line ends. Joined
// in pieces they must give the one-thread text byte for byte.
TEST_P(Reflow, PiecesJoinIntoTheOneThreadText)
{
    const char* const lines[] = {"", "", "␣␣", "⇥", "a⇥", "⇥b", "word␣word", "end.", "x:", "␣indented", "⇥tabbed",
                                 "y\x85", "␣", "long␣line␣of␣words␣here", "q␍r", "s␊t"};
    const char* const ends[] = {"¶", "␊", "␍"};
    std::mt19937 random(GetParam() * 7919);
    for (int round = 0; round < 3000; ++round) {
        const Bytes lineEnd = bytesOf(ends[round % 3]);
        Bytes file;
        const int count = 1 + int(random() % 60);
        for (int k = 0; k < count; ++k) {
            const Bytes line = bytesOf(lines[random() % (sizeof lines / sizeof lines[0])]);
            file.insert(file.end(), line.begin(), line.end());
            if (k + 1 < count || random() % 2)
                file.insert(file.end(), lineEnd.begin(), lineEnd.end());
        }
        gParallel = {1, 0};
        const Bytes single = ImportedText(file).bytes();
        gParallel = {GetParam(), 0};
        ImportedText pieces(file);
        ASSERT_TRUE(pieces.result.ok);
        ASSERT_EQ(notationOf(pieces.bytes()), notationOf(single)) << "file: " << notationOf(file);
        for (uint32_t k = pieces.result.text.length; k < pieces.result.text.capacity; ++k)
            ASSERT_EQ(pieces.result.text.bytes[k], 0) << "behind the text, at " << k << " of " << notationOf(file);
    }
}

TEST_P(Reflow, GrowthJustInsideAndJustPastTheRoomBeforeThePieceJoinsByTheRules)
{
    // Each line grows by four bytes, its TAB by three and its bare line end,
    // a paragraph end before the next indented line, by one: around 5000
    // of them fill the 20000 bytes the book is read behind.
    for (uint32_t lines : {4970u, 4975u, 4976u, 5500u}) {
        Bytes file;
        const Bytes line = bytesOf("⇥a␊");
        for (uint32_t k = 0; k < lines; ++k)
            file.insert(file.end(), line.begin(), line.end());
        ImportedText imported(file);
        ASSERT_TRUE(imported.result.ok);
        ASSERT_EQ(notationOf(imported.bytes()), notationOf(reflowByTheRules(file))) << lines;
        for (uint32_t k = imported.result.text.length; k < imported.result.text.capacity; ++k)
            ASSERT_EQ(imported.result.text.bytes[k], 0) << lines << " at " << k;
    }
}

// A book read through a source that keeps a record of every read, and that
// can be made to fail at one of them.
class RecordingSource : public BookSource {
public:
    RecordingSource(const Bytes& file, int failAt) : file_(file), failAt_(failAt) {}
    bool read(uint32_t offset, uint32_t size, uint8_t* to) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reads_.push_back({offset, size});
        if (int(reads_.size()) - 1 == failAt_)
            return false;
        std::memcpy(to, file_.data() + offset, size);
        return true;
    }
    std::vector<std::pair<uint32_t, uint32_t>> reads() const { return reads_; }

private:
    const Bytes& file_;
    int failAt_;
    std::mutex mutex_;
    std::vector<std::pair<uint32_t, uint32_t>> reads_;
};

TEST_P(Reflow, ABookWithoutRoomForItsTextIsNeverReadAndSaysSo)
{
    const Bytes nothing;
    RecordingSource source(nothing, -1);
    for (TextEncoding encoding : {TextEncoding::Ansi, TextEncoding::Utf8}) {
        ImportResult result = importBook(source, 0xFFFFF000u, encoding);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.noMemory);
        EXPECT_EQ(result.text.bytes, nullptr);
    }
    EXPECT_TRUE(source.reads().empty());
}

TEST_P(Reflow, ABookIsReadOnceInBlocksAndAFailedReadFailsTheImport)
{
    // Lines of TABs, bare line ends and sentences, over two read blocks.
    Bytes file;
    const Bytes line = bytesOf("⇥Текст␣строки␣и␣ещё.␊");
    while (file.size() < 2 * kReadBlock + 12345)
        file.insert(file.end(), line.begin(), line.end());
    const Bytes expected = ImportedText(file).bytes();

    RecordingSource source(file, -1);
    ImportResult result = importBook(source, uint32_t(file.size()), TextEncoding::Ansi);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(Bytes(result.text.bytes, result.text.bytes + result.text.length) == expected);
    releaseDocumentText(result.text);
    auto reads = source.reads();
    std::sort(reads.begin(), reads.end());
    uint64_t covered = 0;
    for (const auto& read : reads) {
        EXPECT_EQ(read.first, covered) << "read twice, or a gap before it";
        EXPECT_LE(read.second, kReadBlock);
        covered = read.first + uint64_t(read.second);
    }
    EXPECT_EQ(covered, file.size());

    for (int failAt = 0; failAt < int(reads.size()); ++failAt) {
        for (TextEncoding encoding : {TextEncoding::Ansi, TextEncoding::Koi8r, TextEncoding::Utf8}) {
            RecordingSource failing(file, failAt);
            ImportResult failed = importBook(failing, uint32_t(file.size()), encoding);
            EXPECT_FALSE(failed.ok) << "read " << failAt;
            EXPECT_FALSE(failed.noMemory) << "read " << failAt;
            EXPECT_EQ(failed.text.bytes, nullptr);
        }
    }
}

} // namespace
