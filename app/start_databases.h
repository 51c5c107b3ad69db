// Opening the catalogue's tables before the event loop runs.
//
// StartDatabases starts the engine and opens both tables with the journal.
// A table whose data file was moved aside by a rebuild that stopped counts as
// needing a rebuild, which recovers it.
// It never destroys a catalogue: only a table whose data file does not exist
// leads to the "Warning" dialog, whose OK creates just the missing tables; a
// table that needs a rebuild is offered one; any other failure is named in an
// error box and ends the program with every file as it was.
#pragma once

class CatalogApp;

// True when the event loop may run.
bool StartDatabases(CatalogApp& app);

// The "Warning" dialog, then, on OK, the missing tables created and opened.
// `songMissing` and `albumMissing` say which. True when both tables are open.
bool CreateDatabases(CatalogApp& app, bool songMissing, bool albumMissing);
