/*
 * Gathers successive matches piece by piece, each search resuming where the last match ended, so
 * matches do not overlap. The position returned for one piece starts the next.
 */
#include "engine/find_all.h"

uint32_t collectMatches(const SearchQuery& query, const uint8_t* text, uint32_t length, uint32_t from,
                        uint32_t to, std::vector<TextMatch>& out, size_t limit)
{
    if (to > length)
        to = length;
    uint32_t next = from;
    while (next < to && out.size() < limit) {
        const TextMatch match = findFirst(query, text, length, next, to);
        if (!match.found)
            return to;
        out.push_back(match);
        next = match.start + match.length;
    }
    // A match may run past `to`; returning its end keeps the next piece from starting inside it.
    // With `to` 4, a match at 3 of length 3 returns 6.
    return next > to ? next : to;
}

size_t findAllMatches(const SearchQuery& query, const uint8_t* text, uint32_t length, size_t limit,
                      uint32_t pieceBytes, const std::atomic<bool>* cancel,
                      const std::function<void(const TextMatch* matches, size_t count)>& batch)
{
    std::vector<TextMatch> found;
    uint32_t from = 0;
    if (pieceBytes == 0)
        pieceBytes = 1;
    while (from < length && found.size() < limit) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        const size_t before = found.size();
        // Subtracting avoids the overflow that from + pieceBytes could have near the 32-bit limit.
        const uint32_t to = length - from > pieceBytes ? from + pieceBytes : length;
        from = collectMatches(query, text, length, from, to, found, limit);
        if (found.size() > before && batch)
            batch(found.data() + before, found.size() - before);
    }
    return found.size();
}
