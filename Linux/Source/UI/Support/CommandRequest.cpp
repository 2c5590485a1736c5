/*
 * Carries a request from a newly started program to the running instance of the same user.
 * parseArguments builds the request, encode writes it as a magic followed by tagged records with
 * their lengths, and deliver sends it over a local socket and waits for one byte in answer. The
 * receiving side feeds the pieces to a CDecoder as they arrive; it takes the records in any order
 * and stops for good at the first thing it refuses. A lock file, held through one process-wide
 * descriptor, lets one program at a time look for an instance or become it.
 */
#include "CommandRequest.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// The first bytes of a message; the decoder refuses a peer that starts with others.
const char kMagic[4] = {'S', 'N', 'C', '1'};
// Four bytes of tag, then four of length, the most significant first.
constexpr size_t kRecordHeaderSize = 8;
// Bounds commands, service names and paths; parameters have the record limit instead.
constexpr size_t kMaximumNameSize = 4096;
// A program holds the start-up lock from its look for an instance until its server listens: a moment, unless it
// hangs, and then the next program goes on without the channel rather than waiting for good.
constexpr auto kStartUpLockWait = std::chrono::seconds(20);
// The instance answers from its main loop, which a long step of its start-up (the database load) may hold.
constexpr int kAnswerWaitMilliseconds = 30000;

// While set, it answers in place of the kernel for the user checks of both the sender and the
// channel.
CommandRequest::FPeerUserIDProc sPeerUserIDProc = nullptr;
// The start-up lock held by this process (main thread only), or -1.
int sStartUpLock = -1;

std::string sErrorText(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

// The tag must have four characters and the payload's length must fit in 32 bits. Tag comd with
// payload go gives comd, the bytes 0 0 0 2, then go: 10 bytes.
void sAppendRecord(std::string& message, const char* tag, const std::string& payload)
{
    message.append(tag, 4);
    size_t size = payload.size();
    for (int shift = 24; shift >= 0; shift -= 8)
        message.push_back(static_cast<char>((size >> shift) & 0xFF));
    message.append(payload);
}

// The unsigned cast keeps a byte above 127 from being sign-extended into the sum. The bytes 0 0 1
// 2 give 258.
size_t sReadLength(const char* bytes)
{
    size_t size = 0;
    for (int index = 0; index < 4; index++)
        size = (size << 8) | static_cast<unsigned char>(bytes[index]);
    return size;
}

// An empty value counts as given too, so a second record of the same kind is refused even after an
// empty one.
bool sTakeOnce(std::optional<std::string>& field, std::string&& payload, size_t maximum)
{
    if (field.has_value() || (payload.size() > maximum))
        return false;
    field = std::move(payload);
    return true;
}

// A parameter goes with a command; a service takes none, and never goes with a command.
bool sIsConsistent(const SCommandRequest& request)
{
    // Presence counts, not content: even an empty parameter needs a command.
    bool hasParameter = request.mParameterText.has_value() || request.mParameterData.has_value();
    if (request.mService.has_value())
        return !request.mCommand.has_value() && !hasParameter;
    return request.mCommand.has_value() || !hasParameter;
}

// A zero byte inside would end the name early for system calls, which would then see another path
// than the one sent.
bool sIsUsablePath(const std::string& path)
{
    return !path.empty() && (path[0] == '/') && (path.size() <= kMaximumNameSize) &&
           (path.find('\0') == std::string::npos);
}

} // namespace

// Joins and nothing more: dots in the path stay, and the file need not exist. In /home, x becomes
// /home/x. The result is written only on success.
bool CommandRequest::makeAbsolutePath(const std::string& path, std::string& absolute, std::string& message)
{
    if (path.empty()) {
        message = "an empty file name";
        return false;
    }
    if (path[0] == '/') {
        absolute = path;
        return true;
    }
    std::string folder(4096, '\0');
    // ERANGE means that the buffer is too small, so it doubles from 4096 until the folder's path
    // fits.
    while (getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE) {
            message = sErrorText("reading the working folder", errno);
            return false;
        }
        folder.resize(folder.size() * 2);
    }
    // Cuts the buffer at the zero that getcwd wrote; otherwise the name would be appended after
    // the unused bytes. In the root folder no second slash is added.
    folder.resize(std::strlen(folder.c_str()));
    absolute = ((folder == "/") ? folder : folder + "/") + path;
    return true;
}

namespace {

bool sFillAddress(const std::string& path, sockaddr_un& address, std::string& message)
{
    address = {};
    address.sun_family = AF_UNIX;
    // Equality fails as well, since the closing zero is copied along.
    if (path.size() >= sizeof(address.sun_path)) {
        message = "the command channel's path is too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// send may take only part of the bytes, so each round goes on where the last one ended.
// MSG_NOSIGNAL makes a closed peer an error return instead of a SIGPIPE.
bool sSendAll(int descriptor, const std::string& bytes)
{
    for (size_t sent = 0; sent < bytes.size();) {
        ssize_t count = send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if ((count < 0) && (errno == EINTR))
            continue;
        if (count <= 0)
            return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

// True only for the one expected byte: a timeout, a connection closed without an answer (recv
// gives 0) and any other byte are all false.
bool sReceiveAnswer(int descriptor)
{
    pollfd entry = {descriptor, POLLIN, 0};
    int ready;
    while (((ready = poll(&entry, 1, kAnswerWaitMilliseconds)) < 0) && (errno == EINTR)) {}
    char answer = 0;
    return (ready == 1) && (recv(descriptor, &answer, 1, 0) == 1) && (answer == CommandRequest::kAnswerTaken);
}

CommandRequest::EDelivery sDeliverOverSocket(int descriptor, const std::string& bytes, std::string& message)
{
    // Checked before sending, so that the request's content does not go to another user's process.
    if (CommandRequest::getPeerUserID(descriptor) != getuid()) {
        message = "the command channel is held by another user";
        return CommandRequest::EDelivery::kUnavailable;
    }
    if (!sSendAll(descriptor, bytes) || !sReceiveAnswer(descriptor)) {
        message = "the running instance did not take the request";
        return CommandRequest::EDelivery::kUnavailable;
    }
    return CommandRequest::EDelivery::kDelivered;
}

// The options of the command line, before the files; the parameter has no field of its own (it gives the text and
// the data).
struct SOption {
    const char* mName;
    const char* mValueName;
    std::optional<std::string> SCommandRequest::* mField;
};

const SOption* sFindOption(const char* word)
{
    static const SOption sOptions[] = {{"--command", "a command", &SCommandRequest::mCommand},
                                       {"--service", "a service name", &SCommandRequest::mService},
                                       {"--parameter", "a parameter", nullptr}};
    for (const SOption& option : sOptions) {
        if (std::strcmp(word, option.mName) == 0)
            return &option;
    }
    return nullptr;
}

} // namespace

// Reads pairs of option and value up to the first word that is no option; from there on every word
// is a file, even a later --command. For --command play a.txt the index goes from 1 to 3, where
// a.txt ends the options. On failure the request may be partly filled.
bool CommandRequest::parseArguments(int argc, char** argv, SCommandRequest& request, std::string& message)
{
    request = SCommandRequest();
    std::optional<std::string> parameter;
    int index = 1;
    for (; index < argc; index += 2) {
        const SOption* option = sFindOption(argv[index]);
        if (option == nullptr)
            break;
        // Refers to the request's field or to the local parameter, so that the checks below serve
        // all three options alike.
        std::optional<std::string>& value = (option->mField != nullptr) ? request.*(option->mField) : parameter;
        if (index + 1 >= argc) {
            message = std::string(option->mName) + " needs " + option->mValueName;
            return false;
        }
        if (value.has_value()) {
            message = std::string(option->mName) + " is given twice";
            return false;
        }
        value = argv[index + 1];
    }
    if (request.mService.has_value() && request.mCommand.has_value()) {
        message = "--service and --command cannot go together";
        return false;
    }
    if (parameter.has_value() && !request.mCommand.has_value()) {
        message = request.mService.has_value() ? "--parameter does not go with --service: services take no parameter"
                                               : "--parameter goes with --command";
        return false;
    }
    // Copied first and moved second, so text and data are both set or both absent.
    request.mParameterText = parameter;
    request.mParameterData = std::move(parameter);
    for (; index < argc; index++) {
        std::string path;
        if (!makeAbsolutePath(argv[index], path, message))
            return false;
        request.mPaths.push_back(std::move(path));
    }
    return true;
}

// A runtime folder that is unset or not absolute is passed over; the user ID then keeps the
// folders of different users apart.
std::string CommandRequest::getFolderPath(const std::string& identifier)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if ((runtime != nullptr) && (runtime[0] == '/'))
        return std::string(runtime) + "/" + identifier;
    return "/tmp/sonarium-" + std::to_string(getuid());
}

std::string CommandRequest::getSocketPath(const std::string& identifier)
{
    return getFolderPath(identifier) + "/command";
}

// Makes the folder or takes the one already there, and checks it in both cases. Its parent must
// exist.
bool CommandRequest::prepareFolder(const std::string& folder, std::string& message)
{
    if (mkdir(folder.c_str(), 0700) == 0) {
        // The mask may have taken bits away; the folder is ours, and it is set through a descriptor that cannot
        // have followed a link.
        int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor >= 0) {
            fchmod(descriptor, 0700);
            close(descriptor);
        }
    } else if (errno != EEXIST) {
        message = sErrorText("making the command channel folder " + folder, errno);
        return false;
    }
    struct stat status;
    if (lstat(folder.c_str(), &status) != 0) {
        message = sErrorText("checking the command channel folder " + folder, errno);
        return false;
    }
    // lstat does not follow links, so a link in the folder's place fails the first test. The mask
    // covers the set-ID and sticky bits too: 01700 is refused just as 0755 is.
    if (!S_ISDIR(status.st_mode) || (status.st_uid != getuid()) || ((status.st_mode & 07777) != 0700)) {
        message = "the command channel folder " + folder + " is not a folder of this user's with mode 0700";
        return false;
    }
    return true;
}

int CommandRequest::takeStartUpLock(const std::string& folder, std::string& message)
{
    // A lock already held is handed back as it is. CommandChannel::start() relies on this after a
    // deliver() that kept the lock; a second descriptor would wait for the first.
    if (sStartUpLock >= 0)
        return sStartUpLock;
    std::string path = folder + "/lock";
    // The lock belongs to the open file, so a child program that inherited the descriptor would
    // keep it locked; O_CLOEXEC prevents that.
    int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        message = sErrorText("opening the command channel lock " + path, errno);
        return -1;
    }
    auto deadline = std::chrono::steady_clock::now() + kStartUpLockWait;
    // Tries every 10 ms, because a blocking flock has no time limit. A lock held elsewhere or a
    // signal leads to another try until the deadline; any other error ends the wait at once.
    while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (((errno != EWOULDBLOCK) && (errno != EINTR)) || (std::chrono::steady_clock::now() > deadline)) {
            message = sErrorText("waiting for the command channel lock " + path, errno);
            close(descriptor);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sStartUpLock = descriptor;
    return descriptor;
}

// Closing the descriptor frees the lock, and the lock file stays for the next program. Does
// nothing when no lock is held.
void CommandRequest::releaseStartUpLock()
{
    if (sStartUpLock >= 0)
        close(sStartUpLock);
    sStartUpLock = -1;
}

CommandRequest::EDelivery CommandRequest::deliver(const SCommandRequest& request, const std::string& identifier,
                                                  bool holdStartUpLock, std::string& message)
{
    // What the instance would refuse is not sent: the sender says why.
    std::string bytes = encode(request);
    CDecoder check;
    if (check.add(bytes.data(), bytes.size()) != CDecoder::EState::kComplete) {
        message = "the request cannot be sent: a name is too long or empty, or there are too many files";
        return EDelivery::kUnavailable;
    }
    std::string folder = getFolderPath(identifier);
    sockaddr_un address;
    // The order matters: the lock file lies in the checked folder, and the connect below needs the
    // lock. Without it, an instance caught between bind and listen would refuse the connection and
    // pass for none.
    if (!prepareFolder(folder, message) || !sFillAddress(getSocketPath(identifier), address, message) ||
        (takeStartUpLock(folder, message) < 0))
        return EDelivery::kUnavailable;

    // Stays so unless the request is delivered or connect fails in one of the two ways that mean
    // nobody is there: no socket file (ENOENT) or one without a listener (ECONNREFUSED).
    EDelivery delivery = EDelivery::kUnavailable;
    int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        message = sErrorText("making a socket", errno);
    else if (connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        delivery = sDeliverOverSocket(descriptor, bytes, message);
    else if ((errno == ENOENT) || (errno == ECONNREFUSED))
        delivery = EDelivery::kNoInstance;
    else
        message = sErrorText("connecting to the command channel", errno);
    if (descriptor >= 0)
        close(descriptor);
    // Kept only for a caller that asked for it and found no instance: it can then start listening
    // before another program looks, and start() releases the lock afterwards.
    if (!holdStartUpLock || (delivery != EDelivery::kNoInstance))
        releaseStartUpLock();
    return delivery;
}

// An absent field writes no record, an empty one a record of length 0, so the decoder can tell
// them apart. The command go alone makes 4 + 10 + 8 = 22 bytes.
std::string CommandRequest::encode(const SCommandRequest& request)
{
    std::string message(kMagic, sizeof(kMagic));
    if (request.mCommand.has_value())
        sAppendRecord(message, "comd", *request.mCommand);
    if (request.mService.has_value())
        sAppendRecord(message, "serv", *request.mService);
    if (request.mParameterText.has_value())
        sAppendRecord(message, "ptxt", *request.mParameterText);
    if (request.mParameterData.has_value())
        sAppendRecord(message, "pdat", *request.mParameterData);
    for (const std::string& path : request.mPaths)
        sAppendRecord(message, "file", path);
    sAppendRecord(message, "end ", std::string());
    return message;
}

// Takes the message in pieces of any size, even split inside a header, and works off the records
// that are whole.
CommandRequest::CDecoder::EState CommandRequest::CDecoder::add(const char* bytes, size_t count)
{
    mTotal += count;
    // Bytes that come after a complete request turn it into a refused one. The total runs over all
    // calls, including bytes already worked off.
    if ((mState != EState::kIncomplete) || (mTotal > kMaximumMessageSize))
        return mState = EState::kRefused;
    mPending.append(bytes, count);
    size_t offset = 0;
    if (!mHasMagic && (mPending.size() >= sizeof(kMagic))) {
        if (std::memcmp(mPending.data(), kMagic, sizeof(kMagic)) != 0)
            return mState = EState::kRefused;
        mHasMagic = true;
        offset = sizeof(kMagic);
    }
    while (mHasMagic && (mState == EState::kIncomplete) && (mPending.size() - offset >= kRecordHeaderSize)) {
        size_t size = sReadLength(mPending.data() + offset + 4);
        // Judged from the header alone, so an oversized record is refused before its payload is
        // gathered.
        if (size > kMaximumRecordSize)
            return mState = EState::kRefused;
        // The loop's condition guarantees a whole header, so the subtraction cannot wrap. A record
        // without its full payload waits for the next call.
        if (mPending.size() - offset - kRecordHeaderSize < size)
            break;
        std::string tag = mPending.substr(offset, 4);
        std::string payload = mPending.substr(offset + kRecordHeaderSize, size);
        offset += kRecordHeaderSize + size;
        // The end record must be empty and the last thing received. Consistency can be judged only
        // here, as the records may come in any order.
        if (tag == "end ")
            mState = ((size == 0) && (offset == mPending.size()) && sIsConsistent(mRequest)) ? EState::kComplete
                                                                                            : EState::kRefused;
        else if (!takeRecord(tag, std::move(payload)))
            mState = EState::kRefused;
    }
    // Drops the finished records together; a partial one moves to the front, where the next call
    // starts.
    mPending.erase(0, offset);
    return mState;
}

bool CommandRequest::CDecoder::takeRecord(const std::string& tag, std::string&& payload)
{
    if (tag == "comd")
        return sTakeOnce(mRequest.mCommand, std::move(payload), kMaximumNameSize);
    if (tag == "serv")
        return sTakeOnce(mRequest.mService, std::move(payload), kMaximumNameSize);
    if (tag == "ptxt")
        return sTakeOnce(mRequest.mParameterText, std::move(payload), kMaximumRecordSize);
    if (tag == "pdat")
        return sTakeOnce(mRequest.mParameterData, std::move(payload), kMaximumRecordSize);
    // An unknown tag is refused here too, not skipped. Paths keep the order in which they were
    // sent.
    if ((tag != "file") || !sIsUsablePath(payload) || (mRequest.mPaths.size() >= kMaximumPathCount))
        return false;
    mRequest.mPaths.push_back(std::move(payload));
    return true;
}

// Whole and checked only after add has returned kComplete; the reference ends with the decoder.
const SCommandRequest& CommandRequest::CDecoder::getRequest() const
{
    return mRequest;
}

// Asks the kernel who the peer is, not the peer itself. A failed lookup gives -1, which the
// callers' comparison with getuid() turns into a refusal.
uid_t CommandRequest::getPeerUserID(int descriptor)
{
    if (sPeerUserIDProc != nullptr)
        return sPeerUserIDProc(descriptor);
    ucred credentials = {};
    socklen_t size = sizeof(credentials);
    if (getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return static_cast<uid_t>(-1);
    return credentials.uid;
}

void CommandRequest::setPeerUserIDProcForTesting(FPeerUserIDProc proc)
{
    sPeerUserIDProc = proc;
}
