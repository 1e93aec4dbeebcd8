/*
 * Turns the rows of a settings table into values and values back into bytes, the row's type
 * choosing the overload, so one table serves both ways. Reader tests that a field lies inside the
 * bytes before it touches them. Writer makes no such test: it needs a buffer that covers every
 * row, with carried bytes in place and owned bytes zero, as writeFields prepares it.
 */
#include "persist/settings_fields.h"

#include <cstring>

namespace field {

void Reader::operator()(const Font& row, FontDescription& font) const
{
    if (!holds(row.at, row.size))
        return;
    const uint8_t* at = bytes_ + row.at;
    // Five dwords fill bytes 0 to 19, eight single bytes 20 to 27, and the face name the last 32:
    // 60 in all.
    font.lfHeight = int32_t(dwordAt(at));
    font.lfWidth = int32_t(dwordAt(at + 4));
    font.lfEscapement = int32_t(dwordAt(at + 8));
    font.lfOrientation = int32_t(dwordAt(at + 12));
    font.lfWeight = int32_t(dwordAt(at + 16));
    font.lfItalic = at[20];
    font.lfUnderline = at[21];
    font.lfStrikeOut = at[22];
    font.lfCharSet = at[23];
    font.lfOutPrecision = at[24];
    font.lfClipPrecision = at[25];
    font.lfQuality = at[26];
    font.lfPitchAndFamily = at[27];
    std::memcpy(font.lfFaceName, at + 28, kFaceNameSize);
    // A face name that fills the field is cut by one byte rather than left
    // without its terminator.
    font.lfFaceName[kFaceNameSize - 1] = 0;
}

void Reader::operator()(const Colour& row, uint32_t& colour) const
{
    if (holds(row.at, row.size))
        colour = dwordAt(bytes_ + row.at) & 0x00FFFFFF;
}

void Reader::operator()(const Level& row, uint8_t& level) const
{
    if (holds(row.at, row.size))
        level = bytes_[row.at];
    level = std::clamp<uint8_t>(level, 1, row.top);
}

void Reader::operator()(const Rect& row, WindowRect& rect) const
{
    if (!holds(row.at, row.size))
        return;
    const uint8_t* at = bytes_ + row.at;
    rect = WindowRect{int32_t(dwordAt(at)), int32_t(dwordAt(at + 4)), int32_t(dwordAt(at + 8)),
                      int32_t(dwordAt(at + 12))};
}

void Reader::operator()(const OptionBit& row, bool& on) const
{
    if (holds(row.at, row.size))
        on = (dwordAt(bytes_ + row.at) & row.bit) != 0;
}

void Reader::operator()(const ReservedBit& row, bool& on) const
{
    // For an Off row a clear bit gives false == false, so the option is on.
    if (holds(row.at, 1))
        on = ((bytes_[row.at] & row.bit) != 0) == (row.set == SetWhen::On);
}

void Reader::operator()(const ReservedValue& row, uint8_t& value) const
{
    if (!holds(row.at, row.size))
        return;
    const uint8_t stored = bytes_[row.at];
    // Zero is tested first, or the clamp would turn "not set" into low. With low 1, top 10 and
    // beyond 20, a stored 15 reads as 10 and a stored 25 as 20.
    if (stored == 0)
        value = row.builtIn;
    else if (row.beyond != 0 && stored >= row.beyond)
        value = row.beyond;
    else
        value = std::clamp(stored, row.low, row.top);
}

void Reader::operator()(const ColourPair& row, StoredPair& pair) const
{
    // The flag and the pair are one field: a file that ends inside it keeps
    // the pair as it is.
    if (!holds(row.flagAt, 1) || !holds(row.at, row.size))
        return;
    pair.stored = (bytes_[row.flagAt] & row.bit) != 0;
    pair.text = pair.stored ? dwordAt(bytes_ + row.at) & 0x00FFFFFF : row.builtInText;
    pair.background = pair.stored ? dwordAt(bytes_ + row.at + 4) & 0x00FFFFFF : row.builtInBackground;
}

void Writer::operator()(const Constant& row) const
{
    std::memcpy(out_ + row.at, row.bytes, row.size);
}

void Writer::operator()(const Font& row, const FontDescription& font) const
{
    uint8_t* at = out_ + row.at;
    putDwordAt(at, uint32_t(font.lfHeight));
    putDwordAt(at + 4, uint32_t(font.lfWidth));
    putDwordAt(at + 8, uint32_t(font.lfEscapement));
    putDwordAt(at + 12, uint32_t(font.lfOrientation));
    putDwordAt(at + 16, uint32_t(font.lfWeight));
    at[20] = font.lfItalic;
    at[21] = font.lfUnderline;
    at[22] = font.lfStrikeOut;
    at[23] = font.lfCharSet;
    at[24] = font.lfOutPrecision;
    at[25] = font.lfClipPrecision;
    at[26] = font.lfQuality;
    at[27] = font.lfPitchAndFamily;
    std::memcpy(at + 28, font.lfFaceName, kFaceNameSize);
}

void Writer::operator()(const Colour& row, uint32_t colour) const
{
    putDwordAt(out_ + row.at, colour);
}

void Writer::operator()(const Level& row, uint8_t level) const
{
    out_[row.at] = level;
}

void Writer::operator()(const Rect& row, const WindowRect& rect) const
{
    uint8_t* at = out_ + row.at;
    putDwordAt(at, uint32_t(rect.left));
    putDwordAt(at + 4, uint32_t(rect.top));
    putDwordAt(at + 8, uint32_t(rect.right));
    putDwordAt(at + 12, uint32_t(rect.bottom));
}

void Writer::operator()(const OptionBit& row, bool on) const
{
    // Rows share this dword, so each adds its bit to those already there. A bit that is off needs
    // no write, because the dword is owned and starts at zero.
    if (on)
        putDwordAt(out_ + row.at, dwordAt(out_ + row.at) | row.bit);
}

void Writer::operator()(const ReservedBit& row, bool on) const
{
    const bool set = on == (row.set == SetWhen::On);
    // The byte holds carried bits, so the old value of this one is cleared before the new is put
    // in, and the others stay.
    out_[row.at] = uint8_t((out_[row.at] & ~row.bit) | (set ? row.bit : 0));
}

void Writer::operator()(const ReservedValue& row, uint8_t value) const
{
    // The Reader turns this 0 back into builtIn, so the value survives a save and a read.
    out_[row.at] = value == row.builtIn ? 0 : value;
}

void Writer::operator()(const ColourPair& row, const StoredPair& pair) const
{
    out_[row.flagAt] = uint8_t((out_[row.flagAt] & ~row.bit) | (pair.stored ? row.bit : 0));
    // Ownership leaves the bytes of a pair not stored unmarked, so they already hold what the file
    // had.
    if (!pair.stored)
        return;
    putDwordAt(out_ + row.at, pair.text);
    putDwordAt(out_ + row.at + 4, pair.background);
}

} // namespace field
