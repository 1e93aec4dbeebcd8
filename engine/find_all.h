// Every match of a query in the document text, in the order F3 visits them,
// found piece by piece so that a reader on another thread can be handed the
// first ones at once and stopped between pieces.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/search.h"

// The list shows this many; one more is looked for to know there are more.
constexpr size_t kMaxListedMatches = 10000;
// Small enough that the first batch comes soon, large enough that the
// hand-overs cost nothing beside the search.
constexpr uint32_t kFindAllPieceBytes = 1u << 20;

// Appends to `out`, up to `limit` in all, the matches that begin in
// [from, to), each one searched from the end of the one before, as F3 goes
// on. Returns where the next piece begins: `to`, or the end of the last
// match when it runs past `to`.
uint32_t collectMatches(const SearchQuery& query, const uint8_t* text, uint32_t length, uint32_t from,
                        uint32_t to, std::vector<TextMatch>& out, size_t limit);

// Every match from the start, piece by piece of `pieceBytes`: after each
// piece that found some, `batch` is given the new ones. Stops at the end,
// once `limit` are found, or when `cancel` is set between pieces. Returns
// how many were found.
size_t findAllMatches(const SearchQuery& query, const uint8_t* text, uint32_t length, size_t limit,
                      uint32_t pieceBytes, const std::atomic<bool>* cancel,
                      const std::function<void(const TextMatch* matches, size_t count)>& batch);
