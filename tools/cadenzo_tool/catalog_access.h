// Whether the catalogue's table files can be read and written, in words for
// the tool's messages ("the directory music is not writable (Read-only file
// system)"). The engine reports a refused open only as a code; these say
// which directory or file is in the way, naming the directory as the user
// gave it.
#pragma once

#include <string>

#include "catalog/records/table_definitions.h"

// The catalogue directory as given with --dir (empty: the current one).
void CatalogDirectoryNameSet(std::string shown);
// "the directory DIR" or "the current directory".
std::string CatalogDirectoryWords();

// Why the table's files cannot all be written (the directory, for creating
// and renaming files, and each file of the table that exists); empty when
// they can.
std::string TableWriteProblem(const CatalogTableDefinition& definition);
// Why the table's existing files cannot all be read; empty when they can.
std::string TableReadProblem(const CatalogTableDefinition& definition);

// "; the disk holding the catalogue has 12 KB free" when the catalogue
// directory's file system has less than 1 MB left for this user (a failed
// write most likely met a full disk, which the engine's codes do not always
// say), else empty.
std::string CatalogDiskFullNote();
