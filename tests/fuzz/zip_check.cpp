/*
 * Imports up to four entries of an archive made from any bytes, and checks each result against a
 * second route to the same text. That route finds the data through the local header, inflates it
 * in one plain zlib call, compares size and CRC, and gives the bytes to importText. A refusal is
 * no fault by itself, but a refused directory must leave no entries and a failed import no text.
 * The first fault ends the run and is what the caller gets.
 */
#include "tests/fuzz/zip_check.h"

#include <zlib.h>

#include <vector>

#include "engine/document_text.h"
#include "engine/parallel.h"
#include "engine/zip_archive.h"
#include "engine/zip_entry.h"
#include "tests/support/zip_writer.h"

namespace {

// The fuzzer's inputs are small; a declared size above this only costs time.
constexpr uint64_t kLargestImported = 8u << 20;

// The entry's bytes inflated by zlib alone, as far as they go.
std::string inflatedAlone(const std::string& archive, const ZipEntry& entry, uint64_t dataAt)
{
    if (entry.method == 0)
        return archive.substr(size_t(dataAt), size_t(entry.size));
    z_stream stream = {};
    // Negative window bits select raw deflate: a zip entry carries no zlib header or trailer.
    inflateInit2(&stream, -MAX_WBITS);
    std::string out(size_t(entry.size), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(archive.data() + dataAt));
    stream.avail_in = uInt(entry.compressedSize);
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = uInt(out.size());
    inflate(&stream, Z_FINISH);
    // The return value of inflate is not needed: a stream that breaks off after 10 of 50 bytes
    // gives a string of 10, which the caller sees as too short.
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// The header's 30 fixed bytes are followed by a name and an extra field, whose little-endian
// lengths stand at 26 and 28. A header at 100 with a name of 5 and no extra field puts the data at
// 135. The header must lie inside the archive; zipFault checks that first.
uint64_t dataOffsetOf(const std::string& archive, const ZipEntry& entry)
{
    const auto* local = reinterpret_cast<const uint8_t*>(archive.data() + entry.localOffset);
    return entry.localOffset + 30 + uint32_t(local[26] | local[27] << 8) + uint32_t(local[28] | local[29] << 8);
}

} // namespace

std::string zipFault(const uint8_t* data, size_t size)
{
    const std::string archive(reinterpret_cast<const char*>(data), size);
    MemoryArchive file(archive);
    std::vector<ZipEntry> entries;
    if (readZipDirectory(file, entries) != ZipError::None)
        return entries.empty() ? "" : "a directory refused but entries kept";
    // These settings are global, so nothing may return between here and the line that puts them
    // back.
    const ParallelSettings saved = gParallel;
    gParallel = {4, 1};
    std::string fault;
    // The first byte, when there is one, sets how much is inflated ahead.
    const uint32_t head = size ? 1 + data[0] * 37u : 1;
    for (size_t k = 0; k < entries.size() && k < 4 && fault.empty(); ++k) {
        const ZipEntry& entry = entries[k];
        if (entry.localOffset + 30 > entry.limit || entry.limit > size)
            fault = "entry " + std::to_string(k) + " has room outside the file";
        // After a fault this continue ends the loop, since its condition wants an empty fault.
        if (entry.size > kLargestImported || !fault.empty())
            continue;
        ZipEntrySource source(file, entry, head);
        if (source.open() != ZipError::None)
            continue;
        ImportResult result;
        const ZipError error = importZipEntry(source, {TextEncoding::Ansi, UnicodeForm::ByMark}, result);
        if (error != ZipError::None) {
            if (result.ok || result.text.bytes)
                fault = "an entry that failed left a text";
            continue;
        }
        if (!result.ok || result.fileSize != entry.size) {
            fault = "an entry read without error is not its size";
        } else {
            const std::string alone = inflatedAlone(archive, entry, dataOffsetOf(archive, entry));
            if (alone.size() != entry.size || uint32_t(crc32(0, reinterpret_cast<const Bytef*>(alone.data()),
                                                             uInt(alone.size()))) != entry.crc) {
                fault = "an entry read though zlib alone finds it short or its CRC wrong";
            } else {
                ImportResult plain = importText(reinterpret_cast<const uint8_t*>(alone.data()), uint32_t(alone.size()));
                if (!plain.ok || plain.text.length != result.text.length ||
                    std::string(reinterpret_cast<const char*>(plain.text.bytes), plain.text.length) !=
                        std::string(reinterpret_cast<const char*>(result.text.bytes), result.text.length))
                    fault = "the entry's text differs from the text of its bytes";
                if (plain.ok)
                    releaseDocumentText(plain.text);
            }
        }
        if (result.ok)
            releaseDocumentText(result.text);
    }
    gParallel = saved;
    return fault;
}
