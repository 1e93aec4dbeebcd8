/*
 * Builds zip archives in memory and checks how the engine lists their entries, opens them and
 * imports their bytes as text. Most tests describe an archive with ZipPlan and ZipMember, write it
 * to bytes, and pass it to directoryOf, which stops at the directory, or to readEntry, which goes
 * on to the text. Text from an entry is compared with importedPlain, the import of the same bytes
 * without an archive. Archives that are spoilt or not supported must give the expected ZipError
 * and no text or entries. The two tests that change the global gParallel put the old value back at
 * their end.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "engine/document_text.h"
#include "engine/encoding_detect.h"
#include "engine/parallel.h"
#include "engine/zip_archive.h"
#include "engine/zip_entry.h"
#include "tests/support/zip_writer.h"

namespace {

// What one attempt to read an entry gave. The text is filled only when the import reported ok, so
// a failed read shows an empty string beside its error.
struct EntryRead {
    ZipError error;
    std::string text;
};

// Copies by length and not up to a terminator, so zero bytes inside the text are kept. The copy
// outlives releaseDocumentText, which the callers rely on.
std::string textOf(const ImportResult& result)
{
    return std::string(reinterpret_cast<const char*>(result.text.bytes), result.text.length);
}

// Takes an entry the whole way: directory, open, import. The first step that fails ends it with
// that step's error, so a caller cannot tell from the result alone which step refused. A small
// headLimit makes a short entry outrun its head, which otherwise needs a big one.
EntryRead readEntry(const std::string& archive, size_t index, ImportEncoding how = {TextEncoding::Ansi, UnicodeForm::ByMark},
                    uint32_t headLimit = kEntryHead)
{
    MemoryArchive file(archive);
    std::vector<ZipEntry> entries;
    ZipError error = readZipDirectory(file, entries);
    if (error != ZipError::None)
        return {error, ""};
    // EXPECT_LT notes a failure but does not return, so it is at() in the next line that stops a
    // bad index, by throwing.
    EXPECT_LT(index, entries.size());
    ZipEntrySource source(file, entries.at(index), headLimit);
    error = source.open();
    if (error != ZipError::None)
        return {error, ""};
    ImportResult result;
    error = importZipEntry(source, how, result);
    // The ok flag and the error are two reports of one outcome and must agree, in success and in
    // failure alike.
    EXPECT_EQ(result.ok, error == ZipError::None);
    // The copy has to be made before the release below, as the result's bytes are gone after it.
    const std::string text = result.ok ? textOf(result) : "";
    if (result.ok)
        releaseDocumentText(result.text);
    return {error, text};
}

std::string importedPlain(const std::string& bytes, ImportEncoding how = {TextEncoding::Ansi, UnicodeForm::ByMark})
{
    ImportResult result =
        importText(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), how.encoding, how.form);
    EXPECT_TRUE(result.ok);
    const std::string text = textOf(result);
    releaseDocumentText(result.text);
    return text;
}

// The list is returned whatever the error was, so that a caller expecting an error can also check
// that no entries were left in it.
std::vector<ZipEntry> directoryOf(const std::string& archive, ZipError expected = ZipError::None)
{
    MemoryArchive file(archive);
    std::vector<ZipEntry> entries;
    EXPECT_EQ(readZipDirectory(file, entries), expected);
    return entries;
}

// "Толстой/Война и мир.txt" in UTF-8 and in code page 866.
const std::string kTolstoyUtf8 = "\xD0\xA2\xD0\xBE\xD0\xBB\xD1\x81\xD1\x82\xD0\xBE\xD0\xB9/"
                                 "\xD0\x92\xD0\xBE\xD0\xB9\xD0\xBD\xD0\xB0 \xD0\xB8 \xD0\xBC\xD0\xB8\xD1\x80.txt";
const std::string kTolstoy866 = "\x92\xAE\xAB\xE1\xE2\xAE\xA9/\x82\xAE\xA9\xAD\xA0 \xA8 \xAC\xA8\xE0.txt";

// The first four bytes decide. A local header or an end record, with which an empty archive
// begins, is accepted. A central header is not, and three bytes are too few to tell.
TEST(ZipArchive, SignaturesMakeAnArchiveWhateverTheName)
{
    EXPECT_TRUE(startsAsZip(reinterpret_cast<const uint8_t*>("PK\x03\x04rest"), 8));
    EXPECT_TRUE(startsAsZip(reinterpret_cast<const uint8_t*>("PK\x05\x06"), 4));
    EXPECT_FALSE(startsAsZip(reinterpret_cast<const uint8_t*>("PK\x01\x02"), 4));
    EXPECT_FALSE(startsAsZip(reinterpret_cast<const uint8_t*>("PK\x03"), 3));
    EXPECT_FALSE(startsAsZip(reinterpret_cast<const uint8_t*>("Text"), 4));
}

// Each row becomes an archive of one entry whose name must come out as UTF-8. The stale path field
// offers other.txt and must be passed over for the name in the header. The last row claims UTF-8,
// but E0 A0 is a sequence cut short, so its bytes are read as code page 866, where they are two
// Cyrillic letters.
TEST(ZipArchive, NamesAreUtf8WhenTheEntrySaysSoOrWhenTheyAreElse866)
{
    struct Case {
        const char* what;
        std::string raw;
        uint16_t flags;
        std::string extra;
        std::string expected;
    };
    const Case cases[] = {
        {"flag bit 11", kTolstoyUtf8, 1u << 11, "", kTolstoyUtf8},
        {"unflagged UTF-8", kTolstoyUtf8, 0, "", kTolstoyUtf8},
        {"code page 866", kTolstoy866, 0, "", kTolstoyUtf8},
        {"the Unicode path field", kTolstoy866, 0, unicodePathField(kTolstoy866, kTolstoyUtf8), kTolstoyUtf8},
        {"a stale Unicode path field", kTolstoy866, 0, unicodePathField(kTolstoy866, "other.txt", true),
         kTolstoyUtf8},
        {"ASCII", "book.txt", 0, "", "book.txt"},
        {"866 box drawing and Ё", "\xC9\xCD\xBB\xF0", 0, "", "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97\xD0\x81"},
        {"flagged but malformed", "\xE0\xA0", 1u << 11, "", "\xD1\x80\xD0\xB0"},
    };
    for (const Case& c : cases) {
        ZipPlan plan;
        ZipMember file;
        file.name = c.raw;
        file.flags = c.flags;
        file.centralExtra = c.extra;
        file.data = "text";
        plan.files.push_back(file);
        const std::vector<ZipEntry> entries = directoryOf(writeZip(plan).bytes);
        // ASSERT and not EXPECT, because the next line reads entries[0] and must not run on an
        // empty list.
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(entries[0].name, c.expected) << c.what;
    }
}

// A text is an entry with the extension txt in any case, or with no extension. In "v1.0/notes" the
// dot belongs to the folder, and in ".profile" it starts the name, so both count as having none. A
// single text opens at once. With no text, a single file does, whatever its extension. Folders are
// not counted as files, so "dir/" beside "dir/only.doc" still leaves one file.
TEST(ZipArchive, TextEntriesAndTheOneThatOpensAtOnce)
{
    struct Case {
        std::vector<std::string> names;
        // Indexes into the whole directory, folders and other files included: "dir/f" in the first
        // row is 7, not 4.
        std::vector<size_t> texts;
        // SIZE_MAX stands for no entry to open at once, since 0 is a real index.
        size_t atOnce;
    };
    const Case cases[] = {
        {{"a.txt", "b.TXT", "c.Txt", "readme", "d.fb2", "e.txt.gz", "dir/", "dir/f"}, {0, 1, 2, 3, 7}, SIZE_MAX},
        {{"pic.jpg", "dir/", "dir/book.txt"}, {2}, 2},
        {{"only.fb2"}, {}, 0},
        {{"dir/", "dir/only.doc"}, {}, 1},
        {{"a.jpg", "b.doc"}, {}, SIZE_MAX},
        {{"v1.0/notes", ".profile", "x.tx"}, {0, 1}, SIZE_MAX},
        {{}, {}, SIZE_MAX},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<std::string, std::string>> files;
        // A name ending in '/' stands for a folder and gets no data, while files get one byte so
        // that none of them is empty.
        for (const std::string& name : c.names)
            files.push_back({name, name.back() == '/' ? "" : "x"});
        const std::vector<ZipEntry> entries = directoryOf(zipOf(files));
        EXPECT_EQ(textEntries(entries), c.texts) << c.names.size() << " names, first " << (c.names.empty() ? "" : c.names[0]);
        EXPECT_EQ(entryToOpenAtOnce(entries), c.atOnce) << c.names.size();
    }
}

TEST(ZipArchive, EmptyArchiveHasNoEntries)
{
    // Four signature bytes and 18 zeros make the 22 bytes of an end record, the smallest whole
    // archive. The zeros need a counted string, as a literal would end at the first one.
    const std::string empty("PK\x05\x06" + std::string(18, '\0'));
    EXPECT_TRUE(directoryOf(empty).empty());
    EXPECT_EQ(entryToOpenAtOnce({}), SIZE_MAX);
}

// The way an entry is stored must not show in its text. Each row writes the same two files another
// way, and the book is read with three head limits.
TEST(ZipEntry, EveryWayOfStoringReadsTheSameText)
{
    std::string book;
    for (int k = 0; k < 3000; ++k)
        book += "\xCF\xF0\xE8\xE2\xE5\xF2 line " + std::to_string(k) + (k % 7 ? "\r\n" : "\r\n\r\n");
    struct Case {
        const char* what;
        uint16_t method;
        bool descriptor, zip64, zip64End;
    };
    const Case cases[] = {
        {"stored", 0, false, false, false},
        {"deflated", 8, false, false, false},
        {"data descriptor", 8, true, false, false},
        {"zip64 entry and end", 8, false, true, true},
        {"zip64 end only", 0, false, false, true},
        {"zip64 with a descriptor", 8, true, true, true},
    };
    // Worked out once, since the rows differ only in how the archive is written.
    const std::string expected = importedPlain(book);
    for (const Case& c : cases) {
        ZipPlan plan;
        plan.zip64End = c.zip64End;
        ZipMember first;
        first.name = "first.txt";
        first.data = "a short one\r\n";
        first.method = c.method;
        first.descriptor = c.descriptor;
        first.zip64 = c.zip64;
        // The copy takes over the method and the flags, so both entries are stored alike. As the
        // second entry, the book does not start at offset 0 and is found only if its place is read
        // rightly from the directory.
        ZipMember second = first;
        second.name = "book.txt";
        second.data = book;
        plan.files = {first, second};
        const std::string archive = writeZip(plan).bytes;
        const std::vector<ZipEntry> entries = directoryOf(archive);
        ASSERT_EQ(entries.size(), 2u) << c.what;
        EXPECT_EQ(entries[1].size, book.size()) << c.what;
        // Limits of 1000 and 1 are far below the book's size, so nearly all of it has to follow on
        // from the head without a byte lost or doubled at the join.
        for (uint32_t head : {kEntryHead, 1000u, 1u}) {
            const EntryRead read = readEntry(archive, 1, {TextEncoding::Ansi, UnicodeForm::ByMark}, head);
            EXPECT_EQ(read.error, ZipError::None) << c.what << ", head " << head;
            EXPECT_EQ(read.text, expected) << c.what << ", head " << head;
        }
        EXPECT_EQ(readEntry(archive, 0).text, importedPlain(first.data)) << c.what;
    }
}

// No data is a success with an empty text, not damage. Both methods are tried because they differ
// here: stored leaves no bytes at all, while deflate still has a short stream to read to its end.
TEST(ZipEntry, EmptyEntryIsAnEmptyText)
{
    for (uint16_t method : {0, 8}) {
        ZipPlan plan;
        ZipMember file;
        file.name = "empty.txt";
        file.method = method;
        plan.files.push_back(file);
        const EntryRead read = readEntry(writeZip(plan).bytes, 0);
        EXPECT_EQ(read.error, ZipError::None) << method;
        EXPECT_EQ(read.text, "") << method;
    }
}

// Random books of every encoding, with every kind of line end, TABs and
// multi-byte sequences cut anywhere, in pieces side by side: the entry's
// text is byte for byte the text of the same bytes from a file.
TEST(ZipEntry, ImportIsByteIdenticalToThePlainFileInEveryEncoding)
{
    // Put back after the last round. The checks in between are EXPECTs, which do not leave the
    // test early.
    const ParallelSettings saved = gParallel;
    gParallel = {7, 1};
    // A fixed seed, so a round that fails can be run again with the same book.
    std::mt19937 random(2024);
    // Pieces of one to four bytes are mixed, so 16-bit units and UTF-8 sequences fall at odd
    // places and some are broken. The two pieces with a zero byte need an explicit length, as a
    // literal would be cut at the zero.
    const std::string pieces[] = {"\r\n", "\n", "\r", "\t", " ", "\xD0\x96", "\xE2\x80\x94", "\xF0\x9F\x98\x80",
                                  "ab", "\xC0", "\xFF\xFE", "\xE9", std::string("\x00\x04", 2), std::string("\x04\x00", 2),
                                  "\r\n\r\n"};
    const ImportEncoding hows[] = {
        {TextEncoding::Ansi, UnicodeForm::ByMark},  {TextEncoding::Ascii, UnicodeForm::ByMark},
        {TextEncoding::Koi8r, UnicodeForm::ByMark}, {TextEncoding::Utf8, UnicodeForm::ByMark},
        {TextEncoding::Utf8, UnicodeForm::Utf8},    {TextEncoding::Utf8, UnicodeForm::Utf16Le},
        {TextEncoding::Utf8, UnicodeForm::Utf16Be},
    };
    for (int round = 0; round < 12; ++round) {
        // The start goes by threes: a UTF-8 mark, a UTF-16 mark, none. The loss of CR below goes
        // by twos, so the 12 rounds meet each of the six pairings twice.
        std::string book = round % 3 == 0 ? "\xEF\xBB\xBF" : round % 3 == 1 ? "\xFF\xFE" : "";
        const size_t length = 1000 + random() % 200000;
        while (book.size() < length) {
            book += pieces[random() % (sizeof pieces / sizeof *pieces)];
        }
        // Half the books have no CR LF pair at all.
        if (round % 2)
            for (char& c : book)
                if (c == '\r')
                    c = 'r';
        const std::string archive = zipOf({{"b.txt", book}});
        // From 1 to 70000, while a book has from 1000 to about 201000 bytes: the head may end
        // anywhere inside the book or cover it whole.
        const uint32_t head = 1 + uint32_t(random() % 70000);
        for (const ImportEncoding& how : hows) {
            const EntryRead read = readEntry(archive, 0, how, head);
            EXPECT_EQ(read.error, ZipError::None);
            // Compared inside EXPECT_TRUE so that a failure prints the round and its settings
            // instead of two texts of up to 200 KB.
            EXPECT_TRUE(read.text == importedPlain(book, how))
                << "round " << round << ", encoding " << int(how.encoding) << ", form " << int(how.form) << ", head "
                << head << ", " << book.size() << " bytes";
        }
    }
    gParallel = saved;
}

TEST(ZipEntry, EncodingIsFoundFromTheWholeOfASmallEntryAndTheHeadOfABigOne)
{
    // ASCII first, then KOI8-R: a file's sample reaches the KOI8-R part,
    // an entry's head of 64 KB does not.
    std::string koi;
    while (koi.size() < 100000)
        koi += "\xF7\xCF\xCA\xCE\xC1 \xC9 \xCD\xC9\xD2. \xEF\xCE \xD3\xCB\xC1\xDA\xC1\xCC \xC5\xCA \xD7\xD3\xC5.\r\n";
    // The 70000 letters are more than the 65536 bytes allowed to headOnly below, so its head is
    // pure ASCII.
    const std::string book = std::string(70000, 'a') + koi;
    // The ground for the test: unless the detector finds KOI8-R in the full bytes, the two answers
    // below would say nothing about how much of the entry was looked at.
    ASSERT_EQ(detectEncoding(reinterpret_cast<const uint8_t*>(book.data()), book.size()), DetectedEncoding::Koi8r);
    MemoryArchive file(zipOf({{"b.txt", book}}));
    std::vector<ZipEntry> entries;
    ASSERT_EQ(readZipDirectory(file, entries), ZipError::None);
    ZipEntrySource whole(file, entries[0]);
    ASSERT_EQ(whole.open(), ZipError::None);
    EXPECT_EQ(whole.detectEncoding(), DetectedEncoding::Koi8r);
    ZipEntrySource headOnly(file, entries[0], 65536);
    ASSERT_EQ(headOnly.open(), ZipError::None);
    EXPECT_EQ(headOnly.detectEncoding(), DetectedEncoding::Ansi);
}

// The archive or entry as archivers write it, then spoilt one way.
ZipImage twoBooks(void (*spoil)(ZipPlan&) = nullptr)
{
    // a.txt has 5005 bytes (5000, CR LF and "end") and b.txt has 3000. The callers' spoilers
    // change the first book through files[0] and count on this order.
    ZipPlan plan;
    ZipMember a;
    a.name = "a.txt";
    a.data = std::string(5000, 'a') + "\r\nend";
    ZipMember b = a;
    b.name = "b.txt";
    b.data = std::string(3000, 'b');
    plan.files = {a, b};
    // Spoilt before writing, so the writer lays out a whole archive around the wrong value. Tests
    // that need broken bytes change the finished ZipImage instead.
    if (spoil)
        spoil(plan);
    return writeZip(plan);
}

// Each row spoils the plan in one way and names the error a reader must get. The faults lie in the
// first entry alone, except for the disk numbers, which concern the whole archive.
TEST(ZipEntry, WhatCannotBeOpenedSaysWhyAndGivesNothing)
{
    struct Case {
        const char* what;
        void (*spoil)(ZipPlan&);
        ZipError expected;
    };
    // The two oversized rows fail for different reasons. 3000000000 fits in 32 bits, but deflate
    // yields at most about 1032 bytes for each byte it reads, so this short stream cannot reach
    // it. 1ull << 32 does not fit in 32 bits and needs the zip64 field to be written at all.
    const Case cases[] = {
        {"encrypted", [](ZipPlan& s) { s.files[0].flags = 1; }, ZipError::Encrypted},
        {"strongly encrypted", [](ZipPlan& s) { s.files[0].flags = 0x40; }, ZipError::Encrypted},
        {"bzip2", [](ZipPlan& s) { s.files[0].method = 12; }, ZipError::UnknownMethod},
        {"another disk", [](ZipPlan& s) { s.disk = 1; }, ZipError::MultiPart},
        {"another disk, zip64", [](ZipPlan& s) { s.disk = 2, s.zip64End = true; }, ZipError::MultiPart},
        {"a CRC that differs", [](ZipPlan& s) { s.files[0].crcFlip = 0x100; }, ZipError::Damaged},
        {"a stored CRC that differs", [](ZipPlan& s) { s.files[0].crcFlip = 1, s.files[0].method = 0; },
         ZipError::Damaged},
        {"longer than the directory says", [](ZipPlan& s) { s.files[0].sizeDelta = -1; }, ZipError::Damaged},
        // Its CRC is right for the bytes the directory gives: only the
        // stream's length tells.
        {"longer, with the CRC of the shorter",
         [](ZipPlan& s) {
             const std::string& data = s.files[0].data;
             const auto crcOf = [](const std::string& b) { return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(b.data()), uInt(b.size()))); };
             // The directory now gives 5004 bytes, while the stream still holds 5005.
             s.files[0].sizeDelta = -1;
             // The flip is the XOR of both checksums, so applied to the full one it leaves that of
             // the first 5004 bytes: full ^ full ^ shorter = shorter.
             s.files[0].crcFlip = crcOf(data) ^ crcOf(data.substr(0, data.size() - 1));
         },
         ZipError::Damaged},
        {"shorter than the directory says", [](ZipPlan& s) { s.files[0].sizeDelta = 1; }, ZipError::Damaged},
        {"stored, sizes that differ", [](ZipPlan& s) { s.files[0].sizeDelta = 1, s.files[0].method = 0; },
         ZipError::Damaged},
        {"more than deflate can give", [](ZipPlan& s) { s.files[0].sizeOverride = 3000000000u; }, ZipError::Damaged},
        {"4 GiB", [](ZipPlan& s) { s.files[0].sizeOverride = 1ull << 32, s.files[0].zip64 = true; },
         ZipError::TooLarge},
    };
    for (const Case& c : cases) {
        // A head of 1000 is shorter than the 5005 bytes of the entry, so a wrong length or CRC
        // shows only beyond the head.
        const EntryRead read = readEntry(twoBooks(c.spoil).bytes, 0, {TextEncoding::Ansi, UnicodeForm::ByMark}, 1000);
        EXPECT_EQ(read.error, c.expected) << c.what;
        EXPECT_EQ(read.text, "") << c.what;
        // The other entry still reads where the archive holds together.
        if (c.expected != ZipError::MultiPart) {
            EXPECT_EQ(readEntry(twoBooks(c.spoil).bytes, 1).error, ZipError::None) << c.what;
        }
    }
}

// Each row changes fields in the finished bytes of a good archive, at offsets from its end record
// or a central header. One bad field must refuse the whole directory.
TEST(ZipArchive, HostileDirectoriesAreDamaged)
{
    struct Case {
        const char* what;
        void (*spoil)(ZipImage&);
        ZipError expected;
    };
    // Rows that raise the entry count write it to both fields, at 8 and 10. If they differed, the
    // answer would be MultiPart, as the row with one field changed shows, and the count itself
    // would go untested. A size of 0xFFFFFFFF says that the real one is in a zip64 field, which
    // this entry does not have.
    const Case cases[] = {
        {"directory past the end", [](ZipImage& z) { put32(z.bytes, z.endAt + 16, uint32_t(z.bytes.size())); },
         ZipError::Damaged},
        {"directory size past the end", [](ZipImage& z) { put32(z.bytes, z.endAt + 12, 0xFFFFFF00u); },
         ZipError::Damaged},
        {"count too big for the directory", [](ZipImage& z) { put16(z.bytes, z.endAt + 8, 60000), put16(z.bytes, z.endAt + 10, 60000); },
         ZipError::Damaged},
        {"one entry more than there is", [](ZipImage& z) { put16(z.bytes, z.endAt + 8, 3), put16(z.bytes, z.endAt + 10, 3); },
         ZipError::Damaged},
        {"counts that differ: another disk", [](ZipImage& z) { put16(z.bytes, z.endAt + 8, 1); }, ZipError::MultiPart},
        {"entries overlapping", [](ZipImage& z) { put32(z.bytes, z.centralAt[1] + 42, 10); }, ZipError::Damaged},
        {"two entries on one header", [](ZipImage& z) { put32(z.bytes, z.centralAt[1] + 42, 0); }, ZipError::Damaged},
        {"entry data over the directory",
         [](ZipImage& z) { put32(z.bytes, z.centralAt[1] + 20, uint32_t(z.centralAt[1])); }, ZipError::Damaged},
        {"local header past the directory",
         [](ZipImage& z) { put32(z.bytes, z.centralAt[1] + 42, uint32_t(z.centralAt[0])); }, ZipError::Damaged},
        {"a broken header signature", [](ZipImage& z) { z.bytes[z.centralAt[1]] = 'X'; }, ZipError::Damaged},
        {"a name running past the directory", [](ZipImage& z) { put16(z.bytes, z.centralAt[1] + 28, 5000); },
         ZipError::Damaged},
        {"no end record", [](ZipImage& z) { z.bytes[z.endAt] = 'X'; }, ZipError::Damaged},
        {"zip64 sizes missing", [](ZipImage& z) { put32(z.bytes, z.centralAt[0] + 24, 0xFFFFFFFF); },
         ZipError::Damaged},
        {"an entry on another disk", [](ZipImage& z) { put16(z.bytes, z.centralAt[0] + 34, 1); }, ZipError::MultiPart},
    };
    for (const Case& c : cases) {
        // A new image for each row, so that no row sees the bytes another has changed.
        ZipImage image = twoBooks();
        c.spoil(image);
        // Empty even where only the second header is bad: the entry already read must not be
        // handed out.
        EXPECT_TRUE(directoryOf(image.bytes, c.expected).empty()) << c.what;
    }
}

// The directory stays good here, so these faults must be found when the entry is opened or
// imported.
TEST(ZipEntry, SpoiltLocalHeaderOrStreamIsDamaged)
{
    struct Case {
        const char* what;
        void (*spoil)(ZipImage&);
    };
    const Case cases[] = {
        {"local signature", [](ZipImage& z) { z.bytes[0] = 'X'; }},
        {"local extra past the entry's room", [](ZipImage& z) { put16(z.bytes, 28, 40000); }},
        {"stream bytes broken", [](ZipImage& z) {
             // The first local header takes 30 bytes and the name a.txt 5. With no extra field the
             // stream starts at 35, and byte 40 is already inside it.
             for (size_t k = 40; k < 60; ++k)
                 z.bytes[k] = char(0xFF);
         }},
    };
    for (const Case& c : cases) {
        ZipImage image = twoBooks();
        c.spoil(image);
        // The default head covers the entry whole, the other ends after 100 bytes. The error must
        // not depend on which.
        for (uint32_t head : {kEntryHead, 100u}) {
            const EntryRead read = readEntry(image.bytes, 0, {TextEncoding::Ansi, UnicodeForm::ByMark}, head);
            EXPECT_EQ(read.error, ZipError::Damaged) << c.what << ", head " << head;
            EXPECT_EQ(read.text, "") << c.what;
        }
    }
}

TEST(ZipEntry, BigEntryInflatesOnItsOwnThreadBesideTheImport)
{
    // More than the default head, read in pieces on all the threads.
    const ParallelSettings saved = gParallel;
    gParallel = {8, 1u << 20};
    std::string book;
    std::mt19937 random(7);
    // At least 6291456 bytes, in runs of 1 to 60 equal letters. About one run in nine ends its
    // line, the others end in a space.
    while (book.size() < (6u << 20))
        book += std::string(1 + random() % 60, char('a' + random() % 26)) + (random() % 9 ? " " : "\r\n");
    const std::string archive = zipOf({{"big.txt", book}});
    const EntryRead read = readEntry(archive, 0);
    EXPECT_EQ(read.error, ZipError::None);
    EXPECT_TRUE(read.text == importedPlain(book));
    // The same archive with its CRC spoilt gives nothing.
    std::string spoilt = archive;
    // The archive has one entry, so the last central signature, searched for from the back, is
    // that entry's header.
    const size_t central = spoilt.rfind("PK\x01\x02");
    // The CRC stands 16 bytes into the central header. The stream itself is untouched and inflates
    // to the right length, so only the comparison of checksums can refuse it.
    spoilt[central + 16] ^= 1;
    EXPECT_EQ(readEntry(spoilt, 0).error, ZipError::Damaged);
    gParallel = saved;
}

} // namespace
