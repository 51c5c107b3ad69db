// The catalogue's own files, which a report file must never replace: the
// song and album tables (data, index, journal, save and duplicates files),
// the settings file and its temporary name, the help file, the damaged
// journals the rebuild keeps (SONG.DIA.BAD, SONG.DIA.BAD2 ...), and the report
// window's page files (TEMP. and a number), all in the catalogue directory.
#pragma once

#include <string>

// True when `path` names one of the catalogue's own files in `directory`:
// by name without regard to letter case in that directory, or as the same
// file under another name (a link).
bool CatalogFileIs(const std::string& path, const std::string& directory = ".");
