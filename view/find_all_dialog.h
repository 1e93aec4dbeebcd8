// The list of every match: its percent and the text around it, the count
// above; a choice is jumped to by the caller.
#pragma once

#include "engine/search.h"

struct FindAllChoice {
    bool chosen;
    bool nothingFound; // the search ended without a match
    TextMatch match;
};

FindAllChoice runFindAllDialog(const SearchQuery& query);
