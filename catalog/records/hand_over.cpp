/*
 * Holds the one definition of each global the header declares.
 */
#include "catalog/records/hand_over.h"

SongHandOverRecord SongHandOver;
AlbumHandOverRecord AlbumHandOver;
