/*
 * Chooses an index by the fields filled in and searches it, telling the user when there is no
 * match.
 */
#include "catalog/windows/find_search.h"

#include "catalog/windows/catalog_messages.h"

KeyNumber FindIndexChoose(std::initializer_list<bool> filled, KeyNumber previous) {
    KeyNumber k = 1;
    for (bool f : filled) {
        // The first filled field decides: {false, true, true} gives 2.
        if (f) return k;
        ++k;
    }
    return previous;
}

bool FindSearch(DbTable* table, BrowsePosition& search, std::string_view searchKey) {
    if (search.keyNumber != 0 && PositionSearch(table, search, searchKey)) return true;
    ErrorBeep();
    InformationShow({"No match found"});
    return false;
}
