// The kinds of field a fixed part of the settings file is made of, and the
// walks over a table of them: one table serves the read and the save. A
// table is a callable that names each row with the value it holds:
//
//     const auto kTable = [](auto& settings, auto&& row) {
//         row(field::Colour{105}, settings.textColor);
//         ...
//     };
//
// A save writes every byte no row owns as the file last read had it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "persist/settings_file.h"

namespace field {

inline uint32_t dwordAt(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

inline void putDwordAt(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    at[2] = uint8_t(value >> 16);
    at[3] = uint8_t(value >> 24);
}

// Whole fields.

// Bytes written as they are and never read.
struct Constant {
    uint32_t at;
    const uint8_t* bytes;
    uint32_t size;
};

// A FontDescription in the fields of a LOGFONTA; its face name always ends
// inside its 32 bytes.
struct Font {
    uint32_t at;
    static constexpr uint32_t size = 60;
};

// A colour 0x00BBGGRR; a top byte, which would make GDI read a palette
// index, is dropped.
struct Colour {
    uint32_t at;
    static constexpr uint32_t size = 4;
};

// One byte naming a value of E; a byte beyond `last` reads as `last`.
template <class E>
struct Enumeration {
    uint32_t at;
    E last;
    static constexpr uint32_t size = 1;
};

// A speed level, one byte brought into 1 .. top.
struct Level {
    uint32_t at;
    uint8_t top;
    static constexpr uint32_t size = 1;
};

// A WindowRect: left, top, right, bottom, signed dwords.
struct Rect {
    uint32_t at;
    static constexpr uint32_t size = 16;
};

// Single bits.

// A bit of the option flags dword; the bits no row names are written as 0
// and ignored when read.
struct OptionBit {
    uint32_t at;
    uint32_t bit;
    static constexpr uint32_t size = 4;
};

// A bit taken from a reserved byte; the byte's other bits stay as read.
enum class SetWhen { On, Off };
struct ReservedBit {
    uint32_t at;
    uint8_t bit;
    SetWhen set; // Off: a file written before the option, all zero, reads as on
};

// Values not yet written.

// A setting kept in a reserved byte, low .. top: the byte is 0 in every file
// written before it, which means "not set" and reads as builtIn; the
// built-in value is written back as that 0. A `beyond` other than 0 is one
// more value above top that reads as itself.
struct ReservedValue {
    uint32_t at;
    uint8_t builtIn;
    uint8_t top;
    uint8_t low = 1;
    uint8_t beyond = 0;
    static constexpr uint32_t size = 1;
};

// A second pair of colours in reserved bytes, text at `at` and background
// behind it, read only when `bit` of the flag byte says it was stored;
// otherwise the pair has its built-in colours and its bytes are carried.
// The bit is written as the pair stands: set once it is stored.
struct ColourPair {
    uint32_t at;
    uint32_t flagAt;
    uint8_t bit;
    uint32_t builtInText;
    uint32_t builtInBackground;
    static constexpr uint32_t size = 8;
};

// Takes each field that lies wholly inside the bytes; a field the bytes do
// not hold keeps the value it has. Levels are brought into range either way.
class Reader {
public:
    Reader(const uint8_t* bytes, uint64_t size) : bytes_(bytes), size_(size) {}

    void operator()(const Constant&) const {}
    void operator()(const Font& row, FontDescription& font) const;
    void operator()(const Colour& row, uint32_t& colour) const;
    template <class E>
    void operator()(const Enumeration<E>& row, E& value) const
    {
        if (holds(row.at, row.size))
            value = E(std::min<uint8_t>(bytes_[row.at], uint8_t(row.last)));
    }
    void operator()(const Level& row, uint8_t& level) const;
    void operator()(const Rect& row, WindowRect& rect) const;
    void operator()(const OptionBit& row, bool& on) const;
    void operator()(const ReservedBit& row, bool& on) const;
    void operator()(const ReservedValue& row, uint8_t& value) const;
    void operator()(const ColourPair& row, StoredPair& pair) const;

private:
    bool holds(uint64_t at, uint64_t length) const { return at <= size_ && length <= size_ - at; }

    const uint8_t* bytes_;
    uint64_t size_;
};

// Writes each row over a fixed part that holds the carried bytes and zero
// in every byte a row owns.
class Writer {
public:
    explicit Writer(uint8_t* out) : out_(out) {}

    void operator()(const Constant& row) const;
    void operator()(const Font& row, const FontDescription& font) const;
    void operator()(const Colour& row, uint32_t colour) const;
    template <class E>
    void operator()(const Enumeration<E>& row, E value) const
    {
        out_[row.at] = uint8_t(value);
    }
    void operator()(const Level& row, uint8_t level) const;
    void operator()(const Rect& row, const WindowRect& rect) const;
    void operator()(const OptionBit& row, bool on) const;
    void operator()(const ReservedBit& row, bool on) const;
    void operator()(const ReservedValue& row, uint8_t value) const;
    void operator()(const ColourPair& row, const StoredPair& pair) const;

private:
    uint8_t* out_;
};

// Marks the bytes the rows own: all of each field's bytes, none for a bit
// of a reserved byte.
class Ownership {
public:
    explicit Ownership(uint32_t partSize) : owned_(partSize, false) {}

    template <class Row, class... Value>
    void operator()(const Row& row, const Value&...)
    {
        mark(row.at, row.size);
    }
    void operator()(const ReservedBit&, bool) {}
    // Its bytes are the pair's once it is stored; its flag is a bit.
    void operator()(const ColourPair& row, const StoredPair& pair)
    {
        if (pair.stored)
            mark(row.at, row.size);
    }

    bool owns(uint32_t at) const { return owned_[at]; }

private:
    void mark(uint32_t at, uint32_t size)
    {
        std::fill(owned_.begin() + at, owned_.begin() + std::min<size_t>(owned_.size(), size_t(at) + size), true);
    }

    std::vector<bool> owned_;
};

// Every row of `table` read from the bytes of a file of `size` bytes.
template <class Table, class Record>
void readFields(const Table& table, const uint8_t* bytes, uint64_t size, Record& record)
{
    table(record, Reader(bytes, size));
}

// A fixed part of `partSize` bytes: each byte no row owns as `carried` has
// it (0 past its end), then every row of `table` from `record`.
template <class Table, class Record>
std::vector<uint8_t> writeFields(const Table& table, uint32_t partSize, const std::vector<uint8_t>& carried,
                                 const Record& record)
{
    Ownership ownership(partSize);
    table(record, ownership);
    std::vector<uint8_t> out(partSize, 0);
    for (uint32_t at = 0; at < partSize && at < carried.size(); ++at) {
        if (!ownership.owns(at))
            out[at] = carried[at];
    }
    table(record, Writer(out.data()));
    return out;
}

} // namespace field
