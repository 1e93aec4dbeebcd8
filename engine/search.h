// Finding a text in the document text: letters compared folded or as they
// are, a run of blanks in the query matching a run of blanks in the book.
#pragma once

#include <cstdint>

constexpr uint32_t kMaxQueryBytes = 255;

// Each Windows-1251 byte as it is compared without match case: Latin and
// Cyrillic capitals as their small letters, Ё and ё as е, the rest as they are.
extern const uint8_t (&kFoldTable)[256];

// Space, no-break space, CR and LF: what a blank run of the query matches.
bool isSearchBlank(uint8_t byte);

// A query ready to search: blank runs collapsed to one item each, leading
// and trailing ones dropped, letters folded unless case is matched. Items
// below 256 are bytes; kBlankRun stands for one or more blanks.
struct SearchQuery {
    static constexpr uint16_t kBlankRun = 0x100;
    uint16_t items[kMaxQueryBytes];
    uint32_t count;
    bool matchCase;
    // The prefilter: two places in the leading run of letters (the same
    // place twice for a run of one), the rarer first, and for each the
    // bytes that may stand there.
    uint32_t probe[2];
    bool accepts[2][256];
    uint8_t probeMask[2][2];
    uint8_t probeValue[2][2];
};

// False for a query of blanks only and for one longer than kMaxQueryBytes.
bool compileQuery(const uint8_t* text, uint32_t length, bool matchCase, SearchQuery& query);

struct TextMatch {
    bool found;
    uint32_t start;
    uint32_t length; // from the first byte to the last, blank runs whole
};

// The first match that begins in [from, to).
TextMatch findFirst(const SearchQuery& query, const uint8_t* text, uint32_t length, uint32_t from, uint32_t to);
// The last match that begins in [from, to).
TextMatch findLast(const SearchQuery& query, const uint8_t* text, uint32_t length, uint32_t from, uint32_t to);

struct SearchResult {
    TextMatch match;
    bool wrapped; // found only by going on from the other end
};

// The first match that begins at or after `from`, else the first of the book.
SearchResult searchForward(const SearchQuery& query, const uint8_t* text, uint32_t length, uint32_t from);
// The last match that begins before `before`, else the last of the book.
SearchResult searchBackward(const SearchQuery& query, const uint8_t* text, uint32_t length, uint32_t before);
