// The field kinds of the settings file's fixed part on a small table of
// their own: what a save writes into bytes that rows own, share or leave
// alone, and how a value not yet written reads and writes.
#include <gtest/gtest.h>

#include <vector>

#include "persist/settings_fields.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Sample {
    uint32_t colour = 0x00102030;
    bool option = false;
    bool reserved = false;
    uint8_t later = 3;
};

// Twelve bytes: a colour at 0, an option bit in the dword at 4, a bit of
// reserved byte 8, a value not yet written at 9; bytes 10 and 11 no row's.
const auto kSampleTable = [](auto& sample, auto&& row) {
    row(field::Colour{0}, sample.colour);
    row(field::OptionBit{4, 2}, sample.option);
    row(field::ReservedBit{8, 0x04, field::SetWhen::On}, sample.reserved);
    row(field::ReservedValue{9, 3, 9}, sample.later);
};
constexpr uint32_t kSampleSize = 12;

Sample read(const Bytes& bytes, Sample sample = Sample{})
{
    field::readFields(kSampleTable, bytes.data(), bytes.size(), sample);
    return sample;
}

Bytes write(const Sample& sample, const Bytes& carried)
{
    return field::writeFields(kSampleTable, kSampleSize, carried, sample);
}

TEST(SettingsFields, ASaveCarriesEveryByteNoRowOwnsAndTheOtherBitsOfAReservedByte)
{
    const Bytes carried = {0xA1, 0xA2, 0xA3, 0xA4, 0xFF, 0xFF, 0xFF, 0xFF, 0xF3, 0x05, 0xBB, 0xCC};
    Sample sample;
    sample.colour = 0x00445566;
    sample.option = true;
    sample.reserved = true;
    sample.later = 7;
    EXPECT_EQ(write(sample, carried), (Bytes{0x66, 0x55, 0x44, 0x00, 0x02, 0, 0, 0, 0xF7, 0x07, 0xBB, 0xCC}));
    sample.option = false;
    sample.reserved = false;
    EXPECT_EQ(write(sample, carried), (Bytes{0x66, 0x55, 0x44, 0x00, 0, 0, 0, 0, 0xF3, 0x07, 0xBB, 0xCC}));

    // Before any read, or behind a short file, the bytes no row owns are 0.
    EXPECT_EQ(write(Sample{}, Bytes{}), (Bytes{0x30, 0x20, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(write(Sample{}, Bytes(carried.begin(), carried.begin() + 11)),
              (Bytes{0x30, 0x20, 0x10, 0, 0, 0, 0, 0, 0xF3, 0, 0xBB, 0}));
}

TEST(SettingsFields, AValueNotYetWrittenReadsItsZeroAsTheBuiltInValueAndWritesThatValueAsZero)
{
    const struct {
        uint8_t stored;
        uint8_t read;
        uint8_t written;
    } rows[] = {
        {0, 3, 0}, {1, 1, 1}, {3, 3, 0}, {8, 8, 8}, {9, 9, 9}, {10, 9, 9}, {255, 9, 9},
    };
    for (const auto& row : rows) {
        Bytes bytes(kSampleSize, 0);
        bytes[9] = row.stored;
        const Sample sample = read(bytes);
        EXPECT_EQ(int(sample.later), int(row.read)) << int(row.stored);
        EXPECT_EQ(int(write(sample, bytes)[9]), int(row.written)) << int(row.stored);
    }
    // A file that ends before the byte leaves the value as it was.
    Sample before;
    before.later = 6;
    EXPECT_EQ(int(read(Bytes(9, 0), before).later), 6);
    EXPECT_EQ(int(read(Bytes(10, 0), before).later), 3);
}

} // namespace
