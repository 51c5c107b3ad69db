// Opening the catalogue's tables before the event loop runs.
//
// StartDatabases starts the engine and opens both tables with the journal.
// It never destroys a catalogue: only a table whose data file does not exist
// leads to the "Warning" dialog, and its OK creates just the tables that
// still do not exist at that moment (another program may have made them
// while the dialog waited), opening those that do. A table the rebuild can
// cure is offered the rebuild (a data file moved aside by a rebuild that
// stopped counts as such); any other failure, and damage in a catalogue that
// cannot be written, is named in an error box and ends the program with every
// file as it was.
#pragma once

class CatalogApp;

// True when the event loop may run.
bool StartDatabases(CatalogApp& app);
