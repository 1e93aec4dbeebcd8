/*
 * Builds zip archives in memory, field by field, with the errors a test asks for. writeZip goes
 * through the members once, putting local headers and data in the output and directory headers in
 * a second string, which is appended when the offsets are known; the end records follow. The
 * positions it returns let a test overwrite header fields with put16 and put32. MemoryArchive then
 * serves the bytes to the archive reader.
 */
#include "tests/support/zip_writer.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace {

// Low byte first, as zip stores its numbers: 0x4B50 becomes 50 4B, the letters PK.
void add16(std::string& out, uint16_t v)
{
    out += char(v & 0xFF);
    out += char(v >> 8);
}

void add32(std::string& out, uint32_t v)
{
    add16(out, uint16_t(v));
    add16(out, uint16_t(v >> 16));
}

void add64(std::string& out, uint64_t v)
{
    add32(out, uint32_t(v));
    add32(out, uint32_t(v >> 32));
}

std::string deflated(const std::string& data)
{
    z_stream stream = {};
    // Negative window bits give raw deflate data, without the zlib header and checksum, which is
    // what a zip member holds.
    if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    std::string out(deflateBound(&stream, uLong(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = uInt(out.size());
    // The output has room for deflateBound, so one call with Z_FINISH must reach the end of the
    // stream.
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("deflate");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

void put16(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

// Overwrites four bytes in place, so at + 4 must not pass the end of the string.
void put32(std::string& bytes, size_t at, uint32_t value)
{
    put16(bytes, at, uint16_t(value));
    put16(bytes, at + 2, uint16_t(value >> 16));
}

std::string unicodePathField(const std::string& raw, const std::string& utf8, bool stale)
{
    std::string field;
    add16(field, 0x7075);
    // The length counts the version byte, the four CRC bytes and the UTF-8 name, but not the four
    // bytes of id and length.
    add16(field, uint16_t(5 + utf8.size()));
    field += char(1);
    uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(raw.data()), uInt(raw.size())));
    // The CRC of the raw name ties the field to the header's name; flipping one bit makes it
    // belong to some other name.
    add32(field, stale ? crc ^ 1 : crc);
    field += utf8;
    return field;
}

ZipImage writeZip(const ZipPlan& plan)
{
    ZipImage image;
    std::string& out = image.bytes;
    std::string central;
    std::vector<size_t> centralAt;
    for (const ZipMember& file : plan.files) {
        const std::string packed = file.method == 8 ? deflated(file.data) : file.data;
        const uint32_t crc =
            uint32_t(crc32(0, reinterpret_cast<const Bytef*>(file.data.data()), uInt(file.data.size()))) ^ file.crcFlip;
        // The override wins over the delta. Five bytes of data with a delta of -2 are declared as
        // 3, while the data and the packed size stay as they are.
        const uint64_t size = file.sizeOverride ? file.sizeOverride : uint64_t(int64_t(file.data.size()) + file.sizeDelta);
        const uint64_t offset = out.size();
        // Bit 3 says that the CRC and sizes come after the data, so the local header below gives
        // zeros for them.
        const uint16_t flags = uint16_t(file.flags | (file.descriptor ? 8 : 0));

        std::string localExtra;
        if (file.zip64) {
            add16(localExtra, 1);
            add16(localExtra, 16);
            // The zip64 field has the full size before the packed size, the reverse of the
            // header's own 32-bit fields.
            add64(localExtra, file.descriptor ? 0 : size);
            add64(localExtra, file.descriptor ? 0 : packed.size());
        }
        add32(out, 0x04034B50);
        add16(out, file.zip64 ? 45 : 20);
        add16(out, flags);
        add16(out, file.method);
        add32(out, 0); // time and date
        add32(out, file.descriptor ? 0 : crc);
        add32(out, file.zip64 ? 0xFFFFFFFF : file.descriptor ? 0 : uint32_t(packed.size()));
        add32(out, file.zip64 ? 0xFFFFFFFF : file.descriptor ? 0 : uint32_t(size));
        add16(out, uint16_t(file.name.size()));
        add16(out, uint16_t(localExtra.size()));
        out += file.name;
        out += localExtra;
        out += packed;
        if (file.descriptor) {
            add32(out, 0x08074B50);
            add32(out, crc);
            if (file.zip64) {
                add64(out, packed.size());
                add64(out, size);
            } else {
                add32(out, uint32_t(packed.size()));
                add32(out, uint32_t(size));
            }
        }

        std::string extra;
        if (file.zip64) {
            add16(extra, 1);
            add16(extra, 24);
            // The directory gives the real values even with a descriptor, and adds the local
            // header's offset, hence 24 bytes against 16.
            add64(extra, size);
            add64(extra, packed.size());
            add64(extra, offset);
        }
        extra += file.centralExtra;
        centralAt.push_back(central.size());
        add32(central, 0x02014B50);
        add16(central, file.zip64 ? 45 : 20);
        add16(central, file.zip64 ? 45 : 20);
        add16(central, flags);
        add16(central, file.method);
        add32(central, 0);
        add32(central, crc);
        add32(central, file.zip64 ? 0xFFFFFFFF : uint32_t(packed.size()));
        add32(central, file.zip64 ? 0xFFFFFFFF : uint32_t(size));
        add16(central, uint16_t(file.name.size()));
        add16(central, uint16_t(extra.size()));
        add16(central, 0); // comment
        add16(central, 0); // disk
        add16(central, 0);
        add32(central, 0);
        add32(central, file.zip64 ? 0xFFFFFFFF : uint32_t(offset));
        central += file.name;
        central += extra;
    }
    const uint64_t centralOffset = out.size();
    // The positions were taken within the directory alone; adding its start makes them positions
    // in the archive.
    for (size_t at : centralAt)
        image.centralAt.push_back(centralOffset + at);
    out += central;
    const uint64_t count = plan.files.size();
    if (plan.zip64End) {
        const uint64_t end64At = out.size();
        add32(out, 0x06064B50);
        // The record's length leaves out its signature and this field: 2 + 2 + 4 + 4 and four
        // numbers of 8 bytes make 44.
        add64(out, 44);
        add16(out, 45);
        add16(out, 45);
        add32(out, plan.disk);
        add32(out, plan.disk);
        add64(out, count);
        add64(out, count);
        add64(out, central.size());
        add64(out, centralOffset);
        add32(out, 0x07064B50);
        add32(out, plan.disk);
        add64(out, end64At);
        add32(out, plan.disk + 1);
    }
    image.endAt = out.size();
    add32(out, 0x06054B50);
    add16(out, plan.disk);
    add16(out, plan.disk);
    // All ones here and in the next fields send a reader to the zip64 end record for the values.
    add16(out, plan.zip64End ? 0xFFFF : uint16_t(count));
    add16(out, plan.zip64End ? 0xFFFF : uint16_t(count));
    add32(out, plan.zip64End ? 0xFFFFFFFF : uint32_t(central.size()));
    add32(out, plan.zip64End ? 0xFFFFFFFF : uint32_t(centralOffset));
    add16(out, 0);
    return image;
}

std::string zipOf(const std::vector<std::pair<std::string, std::string>>& files)
{
    ZipPlan plan;
    for (const auto& file : files) {
        ZipMember entry;
        entry.name = file.first;
        entry.data = file.second;
        plan.files.push_back(entry);
    }
    return writeZip(plan).bytes;
}

bool MemoryArchive::read(uint64_t offset, uint32_t size, uint8_t* to)
{
    // Comparing with what is left avoids offset + size, which could wrap. Of 10 bytes, 3 from
    // offset 8 are refused, while 0 from offset 10 succeed.
    if (offset > bytes_.size() || size > bytes_.size() - offset)
        return false;
    if (size != 0)
        std::memcpy(to, bytes_.data() + offset, size);
    return true;
}
