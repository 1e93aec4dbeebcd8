/*
 * Turns command-line arguments into one run of the engine and prints the result as text. The
 * arguments become Options; then the file is opened and either its archive entries are listed, its
 * encoding is named, or its text is imported as Windows-1251 bytes and searched, scanned for
 * headings or laid out in screen lines. Helpers pass failures up as false with a message in
 * Failure, or print them and return the exit status 2. The imported text, the line table and the
 * advances are released by hand, so an exit past the import has to free what it holds.
 */
#include "tools/zorva-lines/line_driver.h"

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "engine/chapters.h"
#include "engine/codepages.h"
#include "engine/document_text.h"
#include "engine/encoding_detect.h"
#include "engine/justify.h"
#include "engine/line_table.h"
#include "engine/parallel.h"
#include "engine/search.h"
#include "engine/zip_archive.h"
#include "engine/zip_entry.h"
#include "tools/zorva-lines/book_file.h"

namespace {

const char kUsage[] =
    "usage: zorva-lines [--encoding ansi|ascii|koi8r|utf8|auto] [--mono N | --widths FILE] --width N "
    "[--threads N] [--starts | --advances | --count] [--entry NAME] FILE\n"
    "       zorva-lines --detect [--entry NAME] FILE\n"
    "       zorva-lines [--encoding ansi|ascii|koi8r|utf8|auto] [--threads N] --find TEXT [--match-case] "
    "[--entry NAME] FILE\n"
    "       zorva-lines [--encoding ansi|ascii|koi8r|utf8|auto] [--threads N] --chapters [--entry NAME] FILE\n"
    "       zorva-lines --entries FILE.zip";

// The first four lay the text out and so need --width; Find and Chapters work on the imported text
// alone.
enum class Output { Lines, Starts, Advances, Count, Find, Chapters };

// More than the engine's kMaxWorkThreads work as that many.
constexpr uint32_t kMaxThreadsArgument = 1024;

struct Options {
    TextEncoding encoding = TextEncoding::Ansi;
    bool findEncoding = false; // --encoding auto
    uint32_t mono = 8;
    const char* widthsFile = nullptr;
    // Width 0 is allowed, so a missing --width cannot be told from the number itself.
    bool haveWidth = false;
    uint32_t width = 0;
    Output output = Output::Lines;
    unsigned threads = coresForWork();
    const char* file = nullptr;
    bool detect = false;
    bool listEntries = false;
    const char* entry = nullptr; // an archive's entry, named as --entries prints it
    std::string findText; // Windows-1251, converted from the UTF-8 argument
    bool matchCase = false;
};

// Functions that fill it return an assignment to message, a comma and false: the comma operator
// stores the text first and then yields false.
struct Failure {
    std::string message;
};

// Takes decimal digits only, so an empty text, a sign, a blank or a 0x prefix fails. On failure
// value keeps what it had.
bool parseUnsigned(const char* text, uint32_t limit, uint32_t& value)
{
    if (!*text)
        return false;
    uint64_t result = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        result = result * 10 + uint32_t(*p - '0');
        // Testing after each digit keeps result within limit before the next multiplication, so 64
        // bits cannot overflow however long the text is. With a limit of 1024, 1025 passes as 1,
        // 10 and 102 and fails at the last digit.
        if (result > limit)
            return false;
    }
    value = static_cast<uint32_t>(result);
    return true;
}

// The query as the reader's edit box would hold it, in Windows-1251.
bool queryFromUtf8(const std::string& utf8, std::string& query, Failure& failure)
{
    query.clear();
    for (size_t k = 0; k < utf8.size();) {
        const uint8_t lead = uint8_t(utf8[k]);
        // Count of bytes that follow the lead byte; 4 marks a byte that cannot start a sequence,
        // such as a continuation byte. Comparing k + extra with the size then keeps the inner loop
        // from running past the end of a cut-off sequence.
        const size_t extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 4;
        if (extra == 4 || lead > 0xF4 || k + extra >= utf8.size())
            return failure.message = "--find TEXT is not UTF-8", false;
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
        // following bytes. For D0 96 the lead gives 0x10, and 0x10 << 6 | 0x16 makes U+0416.
        uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (size_t j = 1; j <= extra; ++j) {
            const uint8_t next = uint8_t(utf8[k + j]);
            if ((next & 0xC0) != 0x80)
                return failure.message = "--find TEXT is not UTF-8", false;
            cp = cp << 6 | (next & 0x3F);
        }
        // Smallest code point that each length may encode. E0 80 80 decodes to 0, below 0x800, and
        // is refused as overlong; surrogates and values past U+10FFFF are refused with it.
        const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (cp < least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return failure.message = "--find TEXT is not UTF-8", false;
        const uint8_t byte = cp1251ByteOf(cp);
        if (byte == '?' && cp != '?') {
            char name[16];
            std::snprintf(name, sizeof name, "U+%04X", unsigned(cp));
            return failure.message = "--find TEXT has " + utf8.substr(k, extra + 1) + " (" + name +
                                     "), which Windows-1251 lacks",
                   false;
        }
        query += char(byte);
        k += extra + 1;
    }
    // Checked after the conversion because the limit counts Windows-1251 bytes: a Cyrillic letter
    // takes two bytes in the argument and one here.
    if (query.size() > kMaxQueryBytes)
        return failure.message = "--find TEXT is longer than " + std::to_string(kMaxQueryBytes) + " characters",
               false;
    return true;
}

bool parseArguments(int argc, const char* const* argv, Options& options, Failure& failure)
{
    // These two modes are recognised only as the first argument; as a later option the loop
    // refuses them. argc counts the program name, so --detect FILE is 3 and --detect --entry NAME
    // FILE is 5.
    if (argc >= 2 && (std::string(argv[1]) == "--detect" || std::string(argv[1]) == "--entries")) {
        const bool detect = std::string(argv[1]) == "--detect";
        if (detect && argc == 5 && std::string(argv[2]) == "--entry") {
            options.entry = argv[3];
        } else if (argc != 3) {
            return failure.message = detect ? "--detect takes only [--entry NAME] FILE" : "--entries takes only FILE",
                   false;
        }
        options.detect = detect;
        options.listEntries = !detect;
        options.file = argv[argc - 1];
        return true;
    }
    bool haveMono = false;
    bool haveOutput = false;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        // An option that ends the command line without its value matches none of the branches that
        // need one and is refused as a bad argument.
        const bool hasValue = k + 1 < argc;
        if (arg == "--encoding" && hasValue) {
            const std::string name = argv[++k];
            options.findEncoding = false;
            if (name == "ansi")
                options.encoding = TextEncoding::Ansi;
            else if (name == "ascii")
                options.encoding = TextEncoding::Ascii;
            else if (name == "koi8r")
                options.encoding = TextEncoding::Koi8r;
            else if (name == "utf8")
                options.encoding = TextEncoding::Utf8;
            else if (name == "auto")
                options.findEncoding = true;
            else
                return failure.message = "unknown encoding '" + name + "'", false;
        } else if (arg == "--mono" && hasValue) {
            if (!parseUnsigned(argv[++k], UINT32_MAX, options.mono))
                return failure.message = "--mono needs an unsigned number", false;
            haveMono = true;
        } else if (arg == "--widths" && hasValue) {
            options.widthsFile = argv[++k];
        } else if (arg == "--width" && hasValue) {
            // The preparation takes the width as a signed number.
            if (!parseUnsigned(argv[++k], INT32_MAX, options.width))
                return failure.message = "--width needs a number from 0 to 2147483647", false;
            options.haveWidth = true;
        } else if (arg == "--threads" && hasValue) {
            uint32_t threads = 0;
            if (!parseUnsigned(argv[++k], kMaxThreadsArgument, threads) || threads == 0)
                return failure.message = "--threads needs a number from 1 to " + std::to_string(kMaxThreadsArgument),
                       false;
            options.threads = threads;
        } else if (arg == "--find" && hasValue) {
            if (haveOutput)
                return failure.message = "only one of --starts, --advances, --count, --find, --chapters", false;
            haveOutput = true;
            options.output = Output::Find;
            if (!queryFromUtf8(argv[++k], options.findText, failure))
                return false;
        } else if (arg == "--chapters") {
            if (haveOutput)
                return failure.message = "only one of --starts, --advances, --count, --find, --chapters", false;
            haveOutput = true;
            options.output = Output::Chapters;
        } else if (arg == "--entry" && hasValue) {
            options.entry = argv[++k];
        } else if (arg == "--match-case") {
            options.matchCase = true;
        } else if (arg == "--starts" || arg == "--advances" || arg == "--count") {
            if (haveOutput)
                return failure.message = "only one of --starts, --advances, --count, --find, --chapters", false;
            haveOutput = true;
            options.output = arg == "--starts"     ? Output::Starts
                             : arg == "--advances" ? Output::Advances
                                                   : Output::Count;
        } else if (arg.size() > 1 && arg[0] == '-') {
            // A lone - is one character long, so it skips this branch and counts as a file name.
            return failure.message = "bad argument '" + arg + "'", false;
        } else if (!options.file) {
            options.file = argv[k];
        } else {
            return failure.message = "only one FILE", false;
        }
    }
    // Checks across options wait for the end of the loop, since --mono and --widths, or
    // --match-case and --find, may come in either order.
    if (haveMono && options.widthsFile)
        return failure.message = "--mono and --widths exclude each other", false;
    if (options.matchCase && options.output != Output::Find)
        return failure.message = "--match-case goes with --find", false;
    if (!options.haveWidth && options.output != Output::Find && options.output != Output::Chapters)
        return failure.message = "--width is required", false;
    if (!options.file)
        return failure.message = "FILE is required", false;
    return true;
}

bool readFile(const char* path, std::vector<uint8_t>& bytes, Failure& failure)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return failure.message = std::string("cannot open ") + path + ": " + std::strerror(errno), false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        return failure.message = std::string("cannot read ") + path, false;
    if (uint64_t(size) > UINT32_MAX)
        return failure.message = std::string(path) + " is 4 GiB or larger", false;
    in.seekg(0, std::ios::beg);
    bytes.resize(static_cast<size_t>(size));
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), size))
        return failure.message = std::string("cannot read ") + path, false;
    return true;
}

bool readWidths(const Options& options, CharWidthTable& widths, Failure& failure)
{
    if (!options.widthsFile) {
        for (uint32_t& w : widths.width)
            w = options.mono;
        return true;
    }
    std::vector<uint8_t> bytes;
    if (!readFile(options.widthsFile, bytes, failure))
        return false;
    const std::string text(bytes.begin(), bytes.end());
    size_t pos = 0;
    uint32_t count = 0;
    for (;;) {
        pos = text.find_first_not_of(" \t\r\n\f\v", pos);
        if (pos == std::string::npos)
            break;
        // The last number may run to the end of the text, where find_first_of gives npos; min
        // turns that into the text's size.
        const size_t end = std::min(text.find_first_of(" \t\r\n\f\v", pos), text.size());
        uint32_t value;
        // A 257th number is refused here, before it could be stored at index 256; too few are
        // caught after the loop.
        if (count == 256 || !parseUnsigned(text.substr(pos, end - pos).c_str(), UINT32_MAX, value))
            return failure.message = std::string(options.widthsFile) + ": needs exactly 256 unsigned numbers", false;
        widths.width[count++] = value;
        pos = end;
    }
    if (count != 256)
        return failure.message = std::string(options.widthsFile) + ": needs exactly 256 unsigned numbers", false;
    return true;
}

// Writes one Windows-1251 byte as UTF-8. Byte 0xC6 is U+0416 and becomes D0 96; byte 0x88 is
// U+20AC and needs three bytes, E2 82 AC. Four-byte forms are not needed, as the code page has
// nothing above U+FFFF.
void appendUtf8(std::string& out, uint8_t b)
{
    if (b < 0x80) {
        out += char(b);
        return;
    }
    // The one unassigned byte prints as the replacement character.
    const uint32_t cp = kCp1251Upper[b - 0x80] ? kCp1251Upper[b - 0x80] : 0xFFFD;
    if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Prints a screen line on one output row: carriage returns and line feeds among its bytes become
// visible escapes, while the pilcrow stands for the line end that hasCrLf reports.
void appendReadable(std::string& out, const DocumentText& text, const ScreenLine& line)
{
    const uint8_t* bytes = text.bytes + line.start;
    for (uint32_t k = 0; k < line.length; ++k) {
        if (bytes[k] == 0x0D)
            out += "\\r";
        else if (bytes[k] == 0x0A)
            out += "\\n";
        else
            appendUtf8(out, bytes[k]);
    }
    if (line.hasCrLf)
        out += "\xC2\xB6"; // pilcrow
    out += '\n';
}

// Prints one row for a screen line: the count from prepareLine, a bar and that many advances, as
// in 3|8 8 8, or a dash when the count is 0. The array comes from the caller and serves line after
// line, so only its first drawn entries belong to this one.
void appendAdvances(std::string& out, const DocumentText& text, const ScreenLine& line,
                    const Options& options, const CharWidthTable& widths, AdvanceArray& advances)
{
    const uint32_t drawn = prepareLine(text.bytes + line.start, line.length, line.endsParagraph,
                                       static_cast<int32_t>(options.width), widths, advances);
    if (drawn == 0) {
        out += "-\n";
        return;
    }
    out += std::to_string(drawn);
    out += '|';
    for (uint32_t k = 0; k < drawn; ++k) {
        if (k)
            out += ' ';
        out += std::to_string(advances.entries[k]);
    }
    out += '\n';
}

// As the reader opens a book: UTF-8 also reads UTF-16 without a mark when
// the detection recognises it, since no mark can tell that.
template <typename Detect>
ImportEncoding importEncodingFor(const Options& options, Detect detect)
{
    // detect is a callable so that the book is scanned only when the answer matters: ansi, ascii
    // and koi8r return here without calling it.
    if (!options.findEncoding && options.encoding != TextEncoding::Utf8)
        return {options.encoding, UnicodeForm::ByMark};
    const ImportEncoding found = importEncodingOf(detect());
    if (options.findEncoding)
        return found;
    // With --encoding utf8 the detection can add nothing but a UTF-16 byte order. A book detected
    // as KOI8-R still goes on as UTF-8, its form left to the mark.
    const bool utf16 = found.form == UnicodeForm::Utf16Le || found.form == UnicodeForm::Utf16Be;
    return {TextEncoding::Utf8, utf16 ? found.form : UnicodeForm::ByMark};
}

// Every match, left to right, each search going on after the previous match.
int printMatches(const Options& options, const DocumentText& text, std::ostream& out, std::ostream& err)
{
    // Prints the start and length of each match in bytes of the imported text, which can differ
    // from offsets in the file.
    SearchQuery query;
    if (!compileQuery(reinterpret_cast<const uint8_t*>(options.findText.data()), uint32_t(options.findText.size()),
                      options.matchCase, query)) {
        err << "zorva-lines: --find TEXT has nothing but blanks\n";
        return 2;
    }
    std::string buffer;
    for (uint32_t from = 0;;) {
        const TextMatch match = findFirst(query, text.bytes, text.length, from, text.length);
        if (!match.found)
            break;
        buffer += std::to_string(match.start) + ' ' + std::to_string(match.length) + '\n';
        if (buffer.size() > (1u << 16)) {
            out.write(buffer.data(), std::streamsize(buffer.size()));
            buffer.clear();
        }
        // Matches do not overlap: one at 0 of length 2 puts the next search at 2, so another
        // starting at 1 is not reported. The loop moves on only by match.length, so it needs
        // matches of at least one byte.
        from = match.start + match.length;
    }
    out.write(buffer.data(), std::streamsize(buffer.size()));
    out.flush();
    // A failed write leaves the stream in its failed state, so one test after the flush covers the
    // earlier writes too.
    return out ? 0 : 2;
}

// One heading a line: its paragraph's offset, its level and its title.
int printChapters(const DocumentText& text, std::ostream& out, std::ostream& err)
{
    const ChapterList list = findChapters(text.bytes, text.length);
    // A list cut short is reported and not printed, so a partial result cannot pass for the whole.
    if (!list.complete) {
        err << "zorva-lines: not enough memory for the chapters\n";
        return 2;
    }
    std::string buffer;
    for (const Heading& heading : list.headings) {
        buffer += std::to_string(heading.offset) + ' ' + std::to_string(heading.level) + ' ';
        for (const char c : headingTitle(text.bytes, heading))
            appendUtf8(buffer, uint8_t(c));
        buffer += '\n';
    }
    out.write(buffer.data(), std::streamsize(buffer.size()));
    out.flush();
    return out ? 0 : 2;
}

int report(std::ostream& err, const std::string& message)
{
    err << "zorva-lines: " << message << '\n';
    return 2;
}

// Judges by the first bytes and not by the file name. A file under four bytes is read as far as it
// goes; for an empty one the read succeeds with nothing and startsAsZip gets a length of 0.
bool isArchive(BookFile& file)
{
    uint8_t head[4] = {};
    const uint32_t n = file.size() < 4 ? uint32_t(file.size()) : 4;
    // The cast picks the 64-bit read; a plain 0 would fit both overloads equally and not compile.
    return file.read(uint64_t(0), n, head) && startsAsZip(head, n);
}

// The archive's entry that the options name, or the one that opens at once.
bool chooseEntry(const Options& options, const std::vector<ZipEntry>& entries, size_t& chosen, Failure& failure)
{
    // The name has to match exactly, folders are passed over, and of entries with the same name
    // the first is taken.
    if (options.entry) {
        for (size_t k = 0; k < entries.size(); ++k)
            if (!entries[k].folder && entries[k].name == options.entry)
                return chosen = k, true;
        return failure.message = std::string("no entry '") + options.entry + "' in " + options.file, false;
    }
    // SIZE_MAX means that no entry was picked; the count of text entries then only decides which
    // message to give.
    chosen = entryToOpenAtOnce(entries);
    if (chosen != SIZE_MAX)
        return true;
    const size_t texts = textEntries(entries).size();
    if (texts == 0)
        return failure.message = std::string(options.file) + ": no text books in the archive", false;
    return failure.message = std::string(options.file) + " holds " + std::to_string(texts) +
                             " text books: name one with --entry (--entries lists them)",
           false;
}

// Reads the archive's text as the reader does; the reason on failure.
bool importFromArchive(const Options& options, BookFile& file, ImportResult& imported, bool detectOnly,
                       DetectedEncoding& found, Failure& failure)
{
    // The order is fixed: directory, choice of entry, then open, since both detection and import
    // work on the opened source. On success detectOnly fills found and leaves imported alone;
    // without it the reverse holds.
    std::vector<ZipEntry> entries;
    ZipError error = readZipDirectory(file, entries);
    if (error != ZipError::None)
        return failure.message = std::string(options.file) + ": " + zipErrorReason(error), false;
    size_t chosen;
    if (!chooseEntry(options, entries, chosen, failure))
        return false;
    ZipEntrySource source(file, entries[chosen]);
    error = source.open();
    if (error == ZipError::None && detectOnly) {
        found = source.detectEncoding();
        return true;
    }
    if (error == ZipError::None) {
        const ImportEncoding as = importEncodingFor(options, [&source] { return source.detectEncoding(); });
        error = importZipEntry(source, as, imported);
    }
    if (error != ZipError::None)
        return failure.message = std::string(options.file) + ": " + entries[chosen].name + ": " + zipErrorReason(error),
               false;
    return true;
}

// The archive's text entries, one name a line.
int printEntries(const Options& options, BookFile& file, std::ostream& out, std::ostream& err)
{
    if (!isArchive(file))
        return report(err, std::string(options.file) + " is not a zip archive");
    std::vector<ZipEntry> entries;
    const ZipError error = readZipDirectory(file, entries);
    if (error != ZipError::None)
        return report(err, std::string(options.file) + ": " + zipErrorReason(error));
    std::string buffer;
    for (size_t k : textEntries(entries))
        buffer += entries[k].name + '\n';
    out << buffer;
    out.flush();
    return out ? 0 : 2;
}

} // namespace

int runLineDriver(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    Options options;
    Failure failure;
    // Only bad arguments bring the usage text; later failures print their message alone.
    if (!parseArguments(argc, argv, options, failure))
        return report(err, failure.message + "\n" + kUsage);

    BookFile file;
    if (options.listEntries) {
        if (!file.open(options.file, failure.message))
            return report(err, failure.message);
        return printEntries(options, file, out, err);
    }
    if (options.detect) {
        if (!file.open(options.file, failure.message))
            return report(err, failure.message);
        DetectedEncoding found;
        ImportResult unused;
        // Archives are tried first because the 4 GiB limit is for plain books only: an archive is
        // read at 64-bit offsets.
        if (isArchive(file)) {
            if (!importFromArchive(options, file, unused, true, found, failure))
                return report(err, failure.message);
        } else if (options.entry) {
            return report(err, std::string(options.file) + " is not a zip archive");
        } else if (file.size() > UINT32_MAX) {
            return report(err, std::string(options.file) + " is 4 GiB or larger");
        } else {
            found = detectEncoding(file, file.bookSize());
        }
        out << detectedEncodingName(found) << '\n';
        out.flush();
        return out ? 0 : 2;
    }
    gParallel.threads = options.threads;
    static CharWidthTable widths;
    // The widths are read for --find and --chapters as well, so a bad --widths file stops those
    // runs too, before the book is opened.
    if (!readWidths(options, widths, failure) || !file.open(options.file, failure.message))
        return report(err, failure.message);

    ImportResult imported = {};
    if (isArchive(file)) {
        DetectedEncoding unused;
        if (!importFromArchive(options, file, imported, false, unused, failure))
            return report(err, failure.message);
    } else {
        if (options.entry)
            return report(err, std::string(options.file) + " is not a zip archive");
        // bookSize() keeps only the low 32 bits, so a file of 4294967301 bytes would pass for one
        // of 5; the full size is tested before that call.
        if (file.size() > UINT32_MAX)
            return report(err, std::string(options.file) + " is 4 GiB or larger");
        const ImportEncoding as =
            importEncodingFor(options, [&file] { return detectEncoding(file, file.bookSize()); });
        imported = importBook(file, file.bookSize(), as.encoding, as.form);
        if (!imported.ok)
            return report(err, "not enough memory for the text, or the book cannot be read");
    }
    DocumentText& text = imported.text;
    // Both work on the bytes alone and leave before the layout. The status is kept so that the
    // text stays alive until the printing is done.
    if (options.output == Output::Find || options.output == Output::Chapters) {
        const int status = options.output == Output::Find ? printMatches(options, text, out, err)
                                                          : printChapters(text, out, err);
        releaseDocumentText(text);
        return status;
    }

    LineTable table = layoutLines(text.bytes, text.length, widths, options.width);
    // Null cells are the sign of a failed layout; the text is the one thing left to release then.
    if (!table.cells) {
        releaseDocumentText(text);
        return report(err, "not enough memory for the line table");
    }

    AdvanceArray advances;
    initAdvanceArray(advances);
    const uint32_t count = lineCount(table);
    std::string buffer;
    if (options.output == Output::Count)
        buffer = std::to_string(count) + '\n';
    // For --count the loop does not run: the number is already in the buffer, and the write after
    // the loop sends it.
    for (uint32_t line = 0; line < count && options.output != Output::Count; ++line) {
        if (options.output == Output::Starts) {
            buffer += std::to_string(lineStart(table, line));
            buffer += '\n';
        } else {
            const ScreenLine screen = screenLine(table, text, line);
            if (options.output == Output::Lines)
                appendReadable(buffer, text, screen);
            else
                appendAdvances(buffer, text, screen, options, widths, advances);
        }
        if (buffer.size() > (1u << 16)) {
            out.write(buffer.data(), std::streamsize(buffer.size()));
            buffer.clear();
        }
    }
    // Sends what the loop left below the 64 KiB mark.
    out.write(buffer.data(), std::streamsize(buffer.size()));
    out.flush();

    releaseAdvanceArray(advances);
    releaseLineTable(table);
    releaseDocumentText(text);
    return out ? 0 : 2;
}
