// The choice among an archive's text books (dialog 610).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/zip_archive.h"

// Shows the entries `offered` (indices into `entries`), the first selected;
// the chosen entry's index, or SIZE_MAX when the reader chose none.
size_t chooseArchiveEntry(const std::vector<ZipEntry>& entries, const std::vector<size_t>& offered);

// "1 048 576 байт": the size as the list shows it.
std::wstring entrySizeText(uint64_t size);
