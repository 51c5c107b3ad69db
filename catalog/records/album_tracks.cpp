/*
 * Finds the album's first entry in song index 3 and steps through those sharing its key, reading
 * each song to compare artists; names gathered before a failure stay listed.
 */
#include "catalog/records/album_tracks.h"

#include "catalog/records/catalog_changes.h"
#include "catalog/records/catalog_keys.h"
#include "engine/index/key_ops.h"
#include "engine/status.h"

AlbumTrackList AlbumTracks(DbTable* songs, const AlbumRecord& album) {
    AlbumTrackList list;
    SongRecord probe;
    probe.album = album.albumName;
    const KeyString albumKey(SongKey(probe, 3));

    RecordNumber number = 0;
    KeyFind(songs, 3, number, albumKey);
    if (!DbStatus.ok) {
        // A missing key is an ordinary answer: the list stays empty and complete.
        if (DbStatus.code != DbCode::keyNotFound) {
            list.complete = false;
            list.code = DbStatus.code;
        }
        return list;
    }
    list.albumNamed = true;
    KeyString key = albumKey;
    while (true) {
        SongRecord song;
        if (!SongRead(songs, number, song)) {
            list.complete = false;
            list.code = DbStatus.code;
            return list;
        }
        if (song.status == 0 && song.artist == album.artist) list.names.push_back(song.name.Text());
        KeyNext(songs, 3, number, key);
        if (!DbStatus.ok) break;
        // KeyNext runs on into the next album's entries; a changed key ends the walk.
        if (!(key == albumKey)) return list;
    }
    // Reached without failure when this album's key is the index's last.
    if (DbStatus.code != DbCode::noNextEntry) {
        list.complete = false;
        list.code = DbStatus.code;
    }
    return list;
}
