#include "tools/cadenzo_tool/audio_tags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <taglib/fileref.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tfilestream.h>
#include <taglib/tpropertymap.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

// TagLib's messages about damaged files would land on standard error between
// the scan's own lines; the scan reports such a file itself.
class QuietListener : public TagLib::DebugListener {
  public:
    void printMessage(const TagLib::String&) override {}
};

void TagLibQuieten() {
    static QuietListener listener;
    static bool set = false;
    if (set) return;
    set = true;
    TagLib::setDebugListener(&listener);
}

// A read-only stream on a descriptor the scan opened itself, keeping the
// file's name so that TagLib can tell the format by its extension.
class NamedStream : public TagLib::FileStream {
  public:
    NamedStream(int fd, const std::string& name) : TagLib::FileStream(fd, true), name_(name) {}
    TagLib::FileName name() const override { return name_.c_str(); }

  private:
    std::string name_;
};

std::string Utf8(const TagLib::String& s) {
    return s.to8Bit(true);
}

AudioTags Unreadable(std::string problem) {
    AudioTags tags;
    tags.problem = std::move(problem);
    return tags;
}

// An MPEG file is taken from any data, so one without either tag and without
// an MPEG frame near its start is not an MP3 at all.
bool MpegLooksReal(TagLib::File* file, TagLib::IOStream* stream) {
    auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file);
    if (mpeg == nullptr) return true;
    return mpeg->hasID3v2Tag() || mpeg->hasID3v1Tag() || TagLib::MPEG::File::isSupported(stream);
}

}  // namespace

AudioTags AudioTagsRead(const std::string& path, bool noFollow) {
    TagLibQuieten();
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
    int fd = open(path.c_str(), flags);
    if (fd < 0) {
        if (errno == ELOOP && noFollow) return Unreadable("it became a symbolic link");
        return Unreadable(std::string("cannot be opened: ") + std::strerror(errno));
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Unreadable("not a regular file");
    }
    try {
        NamedStream stream(fd, path);  // closes fd from here on
        if (!stream.isOpen()) {
            close(fd);
            return Unreadable("cannot be opened");
        }
        TagLib::FileRef ref(&stream, false);
        if (ref.isNull() || ref.tag() == nullptr || !MpegLooksReal(ref.file(), &stream))
            return Unreadable("not a readable audio file");
        AudioTags tags;
        tags.readable = true;
        const TagLib::Tag* tag = ref.tag();
        tags.title = Utf8(tag->title());
        tags.artist = Utf8(tag->artist());
        tags.album = Utf8(tag->album());
        tags.genre = Utf8(tag->genre());
        tags.year = tag->year();
        TagLib::PropertyMap properties = ref.file()->properties();
        auto albumArtist = properties.find("ALBUMARTIST");
        if (albumArtist != properties.end() && !albumArtist->second.isEmpty())
            tags.albumArtist = Utf8(albumArtist->second.front());
        return tags;
    } catch (const std::bad_alloc&) {
        return Unreadable("not enough memory to read its tags");
    }
}
