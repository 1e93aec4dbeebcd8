// Test fixtures are written in the symbols a reader of the tables uses:
// ¶ for CR LF, ⇥ for a TAB, ␣ for a space, ␍ and ␊ for a lone CR or LF.
// Every other byte stands for itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/document_text.h"
#include "engine/line_table.h"

using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& notation);
std::string notationOf(const uint8_t* bytes, uint32_t length);
std::string notationOf(const Bytes& bytes);

// Each byte `width` pixels wide, optionally one byte with its own width.
CharWidthTable uniformWidths(uint32_t width);

// The lines of a layout, each in notation.
std::vector<std::string> linesOf(const LineTable& table, const uint8_t* text, uint32_t length);
