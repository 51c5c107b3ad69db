// The walk of the scan over the folders it is given: every entry below them,
// recursively, in name order (bytes compared as unsigned), directories
// descended where their name falls.
//
// No symbolic link below a folder given is followed, whether it points into
// the tree or out of it: it is listed as a link passed over. A folder given
// on the command line may itself be a link (the user named it). A directory
// already walked (the same device and inode, reached again through a bind
// mount or a second folder given) is not walked again, so the walk ends on
// every tree. Directories are opened relative to their parent's descriptor
// and never through a link, so a directory swapped for a link during the
// walk is not followed either.
#pragma once

#include <string>
#include <vector>

struct WalkedFile {
    std::string shown;   // the path as the user gave it, joined with the names below it
                         // (control characters in them escaped, see ShownText)
    std::string opened;  // the path to open (absolute when the user's was relative)
    // True for a file found below a folder (open it without following a
    // link); false for a file the user named, which is opened as named.
    bool found = true;
};

struct WalkProblem {
    std::string shown;
    std::string reason;  // "cannot be read: Permission denied"
    bool given = false;  // a path named on the command line (else one below it)
};

struct FolderWalk {
    std::vector<WalkedFile> audioFiles;   // by the name's extension, see AudioFileNamed
    std::vector<std::string> otherFiles;  // not audio: pictures, playlists, texts, devices
    std::vector<std::string> links;       // symbolic links passed over
    std::vector<WalkProblem> problems;    // folders or operands that could not be read
};

// True when the name ends in the extension of an audio format the scan
// reads (letter case ignored): mp3, flac, ogg, oga, opus, m4a, m4b, mp4,
// wma, asf, wav, aif, aiff, aifc; never for a "._" companion file of macOS.
bool AudioFileNamed(const std::string& name);

// Walks each path in turn. `shown` and `opened` are parallel: the paths as
// given and as they are to be opened. A path that names a file (not a
// folder) is taken as an audio file whatever its name.
FolderWalk FolderWalkRun(const std::vector<std::string>& shown,
                         const std::vector<std::string>& opened);
