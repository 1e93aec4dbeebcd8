#include "engine/search.h"

#if defined(__SSE2__)
#define ZORVA_SEARCH_SSE2
#define ZORVA_SSE2_CODE
#include <emmintrin.h>
#elif defined(__i386__) && defined(__GNUC__)
// A 32-bit build also runs on processors without SSE2: the block scans are
// compiled for it and taken when the processor has it.
#define ZORVA_SEARCH_SSE2
#define ZORVA_SSE2_CODE __attribute__((target("sse2")))
#include <emmintrin.h>
#endif

namespace {

struct ByteTable {
    uint8_t bytes[256];
};

constexpr ByteTable makeFoldTable()
{
    ByteTable table{};
    for (int b = 0; b < 256; ++b)
        table.bytes[b] = uint8_t(b);
    for (int b = 'A'; b <= 'Z'; ++b)
        table.bytes[b] = uint8_t(b + 0x20);
    for (int b = 0xC0; b <= 0xDF; ++b) // А..Я
        table.bytes[b] = uint8_t(b + 0x20);
    // The capitals outside А..Я and their small letters, in code-page order:
    // Ђ Ѓ Љ Њ Ќ Ћ Џ Ў Ј Ґ Є Ї І Ѕ.
    const uint8_t capitals[] = {0x80, 0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0xA1, 0xA3, 0xA5, 0xAA, 0xAF, 0xB2, 0xBD};
    const uint8_t smalls[] = {0x90, 0x83, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F, 0xA2, 0xBC, 0xB4, 0xBA, 0xBF, 0xB3, 0xBE};
    for (unsigned k = 0; k < sizeof capitals; ++k)
        table.bytes[capitals[k]] = smalls[k];
    // Readers type е for ё.
    table.bytes[0xA8] = 0xE5;
    table.bytes[0xB8] = 0xE5;
    return table;
}

constexpr ByteTable kFold = makeFoldTable();

// How often a folded byte turns up in Russian prose, roughly per mille; the
// prefilter looks for the query's rarest letters.
constexpr ByteTable makeCommonness()
{
    ByteTable table{};
    for (int b = 0; b < 256; ++b)
        table.bytes[b] = 2;
    const uint8_t russian[32] = {80, 16, 45, 17, 30, 85, 9, 16, 74, 12, 35, 44, 32, 67, 110, 28,
                                 47, 55, 63, 26, 3,  10, 5, 14, 7,  4,  1,  19, 17, 3,  6,   20};
    for (int k = 0; k < 32; ++k)
        table.bytes[0xE0 + k] = russian[k];
    table.bytes[' '] = 150;
    table.bytes[','] = 15;
    table.bytes['.'] = 10;
    table.bytes['-'] = 4;
    for (int b = '0'; b <= '9'; ++b)
        table.bytes[b] = 1;
    return table;
}

constexpr ByteTable kCommonness = makeCommonness();

#if defined(__SSE2__)
bool sse2Available() { return true; }
#elif defined(ZORVA_SEARCH_SSE2)
bool sse2Available()
{
    static const bool available = __builtin_cpu_supports("sse2");
    return available;
}
#endif

uint8_t itemOf(uint8_t byte, bool matchCase) { return matchCase ? byte : kFold.bytes[byte]; }

// The length of the match that begins at `at`, or 0.
uint32_t matchAt(const SearchQuery& query, const uint8_t* text, uint32_t length, uint32_t at)
{
    uint32_t pos = at;
    for (uint32_t k = 0; k < query.count; ++k) {
        if (pos >= length)
            return 0;
        const uint16_t item = query.items[k];
        if (item == SearchQuery::kBlankRun) {
            if (!isSearchBlank(text[pos]))
                return 0;
            do
                ++pos;
            while (pos < length && isSearchBlank(text[pos]));
        } else {
            if (itemOf(text[pos], query.matchCase) != item)
                return 0;
            ++pos;
        }
    }
    return pos - at;
}

bool probesAccept(const SearchQuery& query, const uint8_t* text, uint32_t at)
{
    return query.accepts[0][text[at + query.probe[0]]] && query.accepts[1][text[at + query.probe[1]]];
}

#if defined(ZORVA_SEARCH_SSE2)
struct ProbeTests {
    __m128i mask[2];
    __m128i value[2];
};

struct BlockScan {
    uint32_t at;
    bool hit;
};

ZORVA_SSE2_CODE inline void setTests(ProbeTests& tests, const SearchQuery& query, int probe)
{
    for (int k = 0; k < 2; ++k) {
        tests.mask[k] = _mm_set1_epi8(char(query.probeMask[probe][k]));
        tests.value[k] = _mm_set1_epi8(char(query.probeValue[probe][k]));
    }
}

// Bit k set where both probes accept the bytes of a match beginning at at + k.
ZORVA_SSE2_CODE inline unsigned blockHits(const ProbeTests (&tests)[2], const SearchQuery& query, const uint8_t* at)
{
    __m128i both = _mm_set1_epi8(-1);
    for (int p = 0; p < 2; ++p) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + query.probe[p]));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(_mm_and_si128(x, tests[p].mask[0]), tests[p].value[0]),
                                          _mm_cmpeq_epi8(_mm_and_si128(x, tests[p].mask[1]), tests[p].value[1]));
        both = _mm_and_si128(both, hits);
    }
    return unsigned(_mm_movemask_epi8(both));
}

// 16 places a step from `from` up while 16 are left before `to`.
ZORVA_SSE2_CODE BlockScan blocksForward(const SearchQuery& query, const uint8_t* text, uint32_t from, uint32_t to)
{
    ProbeTests tests[2];
    setTests(tests[0], query, 0);
    setTests(tests[1], query, 1);
    uint32_t at = from;
    for (; to - at >= 16; at += 16) {
        const unsigned hits = blockHits(tests, query, text + at);
        if (hits)
            return {at + uint32_t(__builtin_ctz(hits)), true};
    }
    return {at, false};
}

// 16 places a step from `to` down while 16 are left after `from`.
ZORVA_SSE2_CODE BlockScan blocksBackward(const SearchQuery& query, const uint8_t* text, uint32_t from, uint32_t to)
{
    ProbeTests tests[2];
    setTests(tests[0], query, 0);
    setTests(tests[1], query, 1);
    uint32_t at = to;
    while (at - from >= 16) {
        at -= 16;
        const unsigned hits = blockHits(tests, query, text + at);
        if (hits)
            return {at + 31 - uint32_t(__builtin_clz(hits)), true};
    }
    return {at, false};
}
#endif

// The first place in [from, to) where the probes accept, else `to`. A
// match beginning before `to` lies inside the text, so every load does.
uint32_t nextCandidate(const SearchQuery& query, const uint8_t* text, uint32_t from, uint32_t to)
{
    uint32_t at = from;
#if defined(ZORVA_SEARCH_SSE2)
    if (sse2Available()) {
        const BlockScan scan = blocksForward(query, text, from, to);
        if (scan.hit)
            return scan.at;
        at = scan.at;
    }
#endif
    for (; at < to; ++at)
        if (probesAccept(query, text, at))
            return at;
    return to;
}

// The last place in [from, to) where the probes accept, else `to`.
uint32_t previousCandidate(const SearchQuery& query, const uint8_t* text, uint32_t from, uint32_t to)
{
    uint32_t at = to;
#if defined(ZORVA_SEARCH_SSE2)
    if (sse2Available()) {
        const BlockScan scan = blocksBackward(query, text, from, to);
        if (scan.hit)
            return scan.at;
        at = scan.at;
    }
#endif
    while (at > from) {
        --at;
        if (probesAccept(query, text, at))
            return at;
    }
    return to;
}

// Where matches can begin at all: every item takes at least one byte.
uint32_t lastStartBound(const SearchQuery& query, uint32_t length, uint32_t to)
{
    if (length < query.count)
        return 0;
    const uint32_t bound = length - query.count + 1;
    return to < bound ? to : bound;
}

// The bytes one probe accepts as two (mask, value) tests: a letter and its
// capital differ in one bit, and so do ё and Ё, which join е and Е.
void setProbeTests(SearchQuery& query, int probe)
{
    uint8_t members[4] = {};
    unsigned count = 0;
    for (int b = 0; b < 256 && count < 4; ++b)
        if (query.accepts[probe][b])
            members[count++] = uint8_t(b);
    bool used[4] = {};
    unsigned pairs = 0;
    for (unsigned k = 0; k < count && pairs < 2; ++k) {
        if (used[k])
            continue;
        uint8_t mask = 0xFF;
        for (unsigned j = k + 1; j < count; ++j) {
            const uint8_t diff = members[k] ^ members[j];
            if (!used[j] && (diff & (diff - 1)) == 0) {
                used[j] = true;
                mask = uint8_t(~diff);
                break;
            }
        }
        query.probeMask[probe][pairs] = mask;
        query.probeValue[probe][pairs] = members[k] & mask;
        ++pairs;
    }
    if (pairs == 1) {
        query.probeMask[probe][1] = query.probeMask[probe][0];
        query.probeValue[probe][1] = query.probeValue[probe][0];
    }
}

void choosePrefilter(SearchQuery& query)
{
    uint32_t lead = 0;
    while (lead < query.count && query.items[lead] != SearchQuery::kBlankRun)
        ++lead;
    uint32_t rarity[256] = {};
    for (int b = 0; b < 256; ++b) {
        const uint8_t folded = kFold.bytes[b];
        // Capitals are some ten times rarer than small letters.
        const bool capital = folded != b;
        rarity[b] = query.matchCase && capital ? kCommonness.bytes[folded] : kCommonness.bytes[folded] * 8u;
    }
    uint32_t best = 0;
    for (uint32_t k = 1; k < lead; ++k)
        if (rarity[query.items[k]] < rarity[query.items[best]])
            best = k;
    uint32_t second = best;
    for (uint32_t k = 0; k < lead; ++k)
        if (k != best && (second == best || rarity[query.items[k]] < rarity[query.items[second]]))
            second = k;
    query.probe[0] = best;
    query.probe[1] = second;
    for (int p = 0; p < 2; ++p)
        for (int b = 0; b < 256; ++b)
            query.accepts[p][b] = itemOf(uint8_t(b), query.matchCase) == query.items[query.probe[p]];
    setProbeTests(query, 0);
    setProbeTests(query, 1);
}

} // namespace

const uint8_t (&kFoldTable)[256] = kFold.bytes;

bool isSearchBlank(uint8_t byte) { return byte == 0x20 || byte == 0xA0 || byte == 0x0D || byte == 0x0A; }

bool compileQuery(const uint8_t* text, uint32_t length, bool matchCase, SearchQuery& query)
{
    query.count = 0;
    query.matchCase = matchCase;
    if (length > kMaxQueryBytes)
        return false;
    bool blankPending = false;
    for (uint32_t k = 0; k < length; ++k) {
        // A TAB pasted into the box is a blank too; the book has none left.
        if (isSearchBlank(text[k]) || text[k] == 0x09) {
            blankPending = query.count > 0;
            continue;
        }
        if (blankPending)
            query.items[query.count++] = SearchQuery::kBlankRun;
        blankPending = false;
        query.items[query.count++] = itemOf(text[k], matchCase);
    }
    if (query.count == 0)
        return false;
    choosePrefilter(query);
    return true;
}

TextMatch findFirst(const SearchQuery& query, const uint8_t* text, uint32_t length, uint32_t from, uint32_t to)
{
    const uint32_t end = lastStartBound(query, length, to);
    for (uint32_t at = from; at < end; ++at) {
        at = nextCandidate(query, text, at, end);
        if (at == end)
            break;
        if (const uint32_t matched = matchAt(query, text, length, at))
            return {true, at, matched};
    }
    return {false, 0, 0};
}

TextMatch findLast(const SearchQuery& query, const uint8_t* text, uint32_t length, uint32_t from, uint32_t to)
{
    uint32_t end = lastStartBound(query, length, to);
    while (end > from) {
        const uint32_t at = previousCandidate(query, text, from, end);
        if (at == end)
            break;
        if (const uint32_t matched = matchAt(query, text, length, at))
            return {true, at, matched};
        end = at;
    }
    return {false, 0, 0};
}

SearchResult searchForward(const SearchQuery& query, const uint8_t* text, uint32_t length, uint32_t from)
{
    const uint32_t start = from < length ? from : length;
    const TextMatch ahead = findFirst(query, text, length, start, length);
    if (ahead.found)
        return {ahead, false};
    return {findFirst(query, text, length, 0, start), true};
}

SearchResult searchBackward(const SearchQuery& query, const uint8_t* text, uint32_t length, uint32_t before)
{
    const uint32_t start = before < length ? before : length;
    const TextMatch behind = findLast(query, text, length, 0, start);
    if (behind.found)
        return {behind, false};
    return {findLast(query, text, length, start, length), true};
}
