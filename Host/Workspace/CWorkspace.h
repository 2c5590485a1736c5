// The file-manager services of the platform: listing, copying and replacing items, the Trash, dates of items and
// showing items to the user. Paths are absolute POSIX paths in UTF-8. A failed call gives false and the platform's
// file error number in *errorCode (CURLObject::kError...).
//
// The Trash is the freedesktop one in the user's data folder ($XDG_DATA_HOME/Trash): the item moves to files/,
// and info/ gets a ".trashinfo" record of where it came from and when, so that file managers can put it back.
// Items on another filesystem (an external disk) go to that filesystem's own Trash, at its top folder. Every Trash
// folder (the Trash, files/, info/) must be a real folder of this user, never a link (kErrorWriteNoPermission). A
// name too long to take ".trashinfo" is shortened in the Trash; the record keeps the whole path.
// Items are shown through xdg-open and applications started with an argument vector, never through a shell.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Host {

class CWorkspace {
public:
    struct SFolderItem {
        std::string mName;
        // False for links, whatever they point at, and for items whose kind cannot be read.
        bool mIsDirectory;
    };

    // Every item but "." and "..", hidden ones included, in byte order of their names.
    static bool getFolderContents(const std::string& path, std::vector<SFolderItem>& items, int32_t* errorCode);
    // A file with its permission bits and modification time, or a whole folder tree; the destination must not
    // exist. A copy that fails part way leaves nothing at the destination.
    static bool copyItem(const std::string& source, const std::string& destination, int32_t* errorCode);
    // One file copied a piece at a time, for a caller that must not wait for a whole file: begin makes an
    // owner-only temporary file beside the destination, each copy moves up to a count of bytes more (in the kernel
    // where it can, holes left as holes), and finish gives the copy the source's permission bits, times, comment
    // (user.xdg.comment) and "._" companion before it takes the destination's name in one rename, replacing what
    // was there. Until then the destination is untouched; abort, a failure or the object's end removes the
    // temporary file. Results are 0 or an errno value.
    class CFileCopy {
    public:
        CFileCopy() = default;
        ~CFileCopy();
        CFileCopy(const CFileCopy&) = delete;
        CFileCopy& operator=(const CFileCopy&) = delete;

        int begin(const std::string& source, const std::string& destination);
        // Holes are passed over without counting against the count; isDone once the whole source is in.
        int copy(uint64_t count, bool& isDone);
        int finish();
        void abort();

        // Between a begin and its finish or abort.
        bool isOpen() const { return mOutput != -1; }
        // The source's size and how much of it is in so far, holes included.
        uint64_t getSize() const { return mSize; }
        uint64_t getBytesCopied() const { return mOffset; }

    private:
        int mInput = -1;
        int mOutput = -1;
        std::string mSource;
        std::string mDestination;
        std::string mTemporary;
        uint64_t mSize = 0;
        uint64_t mOffset = 0;
        // Cleared once the kernel refuses to copy between the two files: the rest passes through a buffer.
        bool mIsInKernel = true;
    };

    // The replacement's bytes go to the disk first, then it takes the item's name in one rename, so the item is
    // either the old or the new one, whatever happens. Both must be on one filesystem.
    static bool replaceItem(const std::string& item, const std::string& replacement, int32_t* errorCode);
    // The item's new path in *resultingPath (when given).
    static bool trashItem(const std::string& path, std::string* resultingPath, int32_t* errorCode);
    // Seconds since 1 January 2001 UTC; the creation date is the modification date where the filesystem keeps
    // no birth time.
    struct SItemStatus {
        enum class EKind { kRegular, kFolder, kLink, kOther };

        EKind mKind;
        uint64_t mSize;
        double mCreationDate;
        double mModificationDate;
    };

    // The item itself, never what a link names; dates as getDates gives them.
    static bool getItemStatus(const std::string& path, SItemStatus& status, int32_t* errorCode);
    static bool getDates(const std::string& path, double* creationDate, double* modificationDate,
                         int32_t* errorCode);
    // Opens the item with the user's default application; false when no opener could be started.
    static bool openItem(const std::string& path);
    // Shows the folder that holds the item.
    static bool revealItem(const std::string& path);
    // The application is a ".desktop" entry, whose Exec line says how it takes files (%f and %u start it once per
    // file, %F and %U once for all), or an executable, which gets every path as an argument.
    static bool openItemsWithApplication(const std::vector<std::string>& paths, const std::string& application,
                                         int32_t* errorCode);
    // The argument vectors that opening the paths with the application starts.
    static bool getApplicationCommandLines(const std::vector<std::string>& paths, const std::string& application,
                                           std::vector<std::vector<std::string>>& commandLines, int32_t* errorCode);
};

}
