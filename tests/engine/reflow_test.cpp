#include <gtest/gtest.h>

#include <random>

#include "engine/document_text.h"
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

TEST(Reflow, FollowsTheParagraphRules)
{
    for (const ReflowCase& row : kReflowCases) {
        ImportedText imported(bytesOf(row.file));
        ASSERT_TRUE(imported.result.ok) << row.file;
        EXPECT_EQ(notationOf(imported.bytes()), row.text) << "file: " << row.file;
        EXPECT_EQ(imported.result.fileSize, bytesOf(row.file).size()) << row.file;
    }
}

TEST(Reflow, EmptyFileGivesEmptyTextWithInitialCapacity)
{
    ImportedText imported(Bytes{});
    ASSERT_TRUE(imported.result.ok);
    EXPECT_EQ(imported.result.text.length, 0u);
    EXPECT_EQ(imported.result.text.capacity, 20000u);
    EXPECT_EQ(imported.result.fileSize, 0u);
    EXPECT_NE(imported.result.text.bytes, nullptr);
}

TEST(Reflow, BufferStartsAtFileSizePlus20000AndIsZeroBehindTheText)
{
    const Bytes file = bytesOf("Hello.¶World");
    ImportedText imported(file);
    EXPECT_EQ(imported.result.text.capacity, file.size() + 20000);
    for (uint32_t k = imported.result.text.length; k < imported.result.text.capacity; ++k)
        ASSERT_EQ(imported.result.text.bytes[k], 0) << k;
}

TEST(Reflow, SevenThousandTabsGetTheirRoomAtOnceAndKeepEveryByte)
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

TEST(Reflow, ThirtyThousandTabsInShortLinesStayInsideTheBuffer)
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

TEST(Reflow, LongLineWithoutSpaceAndOnlyCrLfPairsAreCopiedWhole)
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

TEST(Reflow, MatchesTheRulesOnRandomFiles)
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

} // namespace
