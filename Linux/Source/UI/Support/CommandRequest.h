// A request for the running instance: files to open, a command with its files, or a service with its files, from
// the command line, a droplet or the desktop's entry. It travels over the per-user command channel (CommandChannel.h
// is the server) as length-prefixed records, so names with line breaks or bytes that are not UTF-8 arrive as they
// were sent.
//
// The channel is the socket "command" in a folder of the user's own: "$XDG_RUNTIME_DIR/<identifier>", else
// "/tmp/sonarium-<uid>". The folder is used only when it is a real folder (no link) of ours with mode 0700, and
// each end talks only to a peer of the same user. A lock file beside the socket serialises the start-up: a
// program that finds no instance holds it until its own server listens, so that programs started together find
// one server. The request needs no display and no interface library: the program entry and the droplet launcher
// use it before anything else.

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

struct SCommandRequest {
    // Without a command or a service the files were opened; with no files either, the front window is asked for.
    std::optional<std::string> mCommand;
    // One of the program's services, as the desktop's actions on files offer them, with the files it was given.
    // Services take no parameter, and a request names a command or a service, never both.
    std::optional<std::string> mService;
    std::optional<std::string> mParameterText;
    std::optional<std::string> mParameterData;
    // Absolute paths, as bytes.
    std::vector<std::string> mPaths;

    bool operator==(const SCommandRequest& other) const = default;
};

class CommandRequest {
public:
    // Bounds that keep a damaged or hostile sender from holding the instance: a larger message is refused.
    static constexpr size_t kMaximumRecordSize = 4 * 1024 * 1024;
    static constexpr size_t kMaximumMessageSize = 16 * 1024 * 1024;
    static constexpr size_t kMaximumPathCount = 100000;

    // "Sonarium FILE...", "Sonarium --command C [--parameter P] FILE...", "Sonarium --service S FILE...": P is
    // the parameter text and, as its bytes, the parameter data. The options come before the files, each once, in
    // any order. Relative paths are made absolute against the working folder. False, with the message, for a
    // malformed line.
    static bool parseArguments(int argc, char** argv, SCommandRequest& request, std::string& message);

    // The path made absolute against the working folder, as bytes; false, with the message, when it is empty or
    // the working folder cannot be read.
    static bool makeAbsolutePath(const std::string& path, std::string& absolute, std::string& message);

    // The channel's folder and socket for the application of the identifier.
    static std::string getFolderPath(const std::string& identifier);
    static std::string getSocketPath(const std::string& identifier);
    // Makes the folder (mode 0700) when missing, then checks it: true when it is safe to use, else false with
    // the message.
    static bool prepareFolder(const std::string& folder, std::string& message);

    enum class EDelivery { kDelivered, kNoInstance, kUnavailable };
    // Hands the request to the running instance and waits for its answer. kNoInstance: nobody listens (with
    // holdStartUpLock, this process keeps the start-up lock until its server listens or it ends); kUnavailable:
    // the channel cannot be used, or the instance did not take the request, and the message says why. Main thread
    // (or one thread at a time): the start-up lock belongs to the process.
    static EDelivery deliver(const SCommandRequest& request, const std::string& identifier, bool holdStartUpLock,
                             std::string& message);

    // The whole message of a request.
    static std::string encode(const SCommandRequest& request);

    // Reads a message as it arrives, in pieces of any size.
    class CDecoder {
    public:
        enum class EState { kIncomplete, kComplete, kRefused };
        // Takes the bytes; once complete or refused, further bytes refuse the message.
        EState add(const char* bytes, size_t count);
        const SCommandRequest& getRequest() const;

    private:
        bool takeRecord(const std::string& tag, std::string&& payload);

        std::string mPending;
        size_t mTotal = 0;
        bool mHasMagic = false;
        EState mState = EState::kIncomplete;
        SCommandRequest mRequest;
    };

    // The byte the instance answers once it has taken a request.
    static constexpr char kAnswerTaken = 'A';

    // The user of the peer of a connected socket, or -1 when unknown. Tests stand in another user here.
    using FPeerUserIDProc = uid_t (*)(int descriptor);
    static uid_t getPeerUserID(int descriptor);
    static void setPeerUserIDProcForTesting(FPeerUserIDProc proc);

    // The start-up lock, taken (waiting a bounded time for a program starting now) or already held by this
    // process: its descriptor, or -1. releaseStartUpLock lets the next program in.
    static int takeStartUpLock(const std::string& folder, std::string& message);
    static void releaseStartUpLock();
};
