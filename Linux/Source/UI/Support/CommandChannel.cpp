/*
 * Serves a local stream socket from the Qt main loop and turns what peers send into requests for
 * one handler. start() takes the start-up lock, binds and listens; a notifier then accepts
 * connections, and each one accepted gets its own notifier, timer and decoder in a list. A
 * connection that completes, is refused, fails or times out leaves the list through
 * closeConnection. The listener, the list and the Qt objects are shared without locking, which is
 * why the work has to stay on the main thread.
 */
#include "CommandChannel.h"

#include "CLogServices.h"
#include "CString.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <list>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// What one read takes before the loop gets back to the other connections and the interface.
constexpr size_t kReadChunkSize = 64 * 1024;
// With chunks of 64 KiB, one turn takes at most 16 * 64 KiB = 1 MiB from a connection.
constexpr int kReadChunksPerTurn = 16;

struct SConnection {
    int mDescriptor = -1;
    // Children of the channel's context: they go with it, or later when the connection ends from their own call.
    QSocketNotifier* mNotifier = nullptr;
    QTimer* mTimer = nullptr;
    // Keeps a partly received request from one turn to the next.
    CommandRequest::CDecoder mDecoder;
};

void sLogError(const std::string& text)
{
    CLogServices::logErrorText(CString((std::string("CommandChannel - ") + text).c_str()));
}

// Reads errno, so call it before anything else can change that.
std::string sErrorText(const std::string& what)
{
    return what + ": " + std::strerror(errno);
}

} // namespace

struct CommandChannelInternals {
    std::string mIdentifier;
    std::string mSocketPath;
    CommandChannel::Handler mHandler;
    // isListening() rests on this value alone, so a start() that fails has to put back -1.
    int mListener = -1;
    // The socket file this channel made, removed at the end only while it is still that one.
    dev_t mSocketDevice = 0;
    ino_t mSocketInode = 0;
    // Parent of the notifiers and timers and context of their connections: deleting it ends the
    // callbacks.
    std::unique_ptr<QObject> mContext = std::make_unique<QObject>();
    // A list, because the callbacks hold iterators that must survive the adding and erasing of
    // other connections.
    std::list<SConnection> mConnections;

    bool bindListener(const sockaddr_un& address);
    void acceptConnections();
    void readConnection(std::list<SConnection>::iterator connection);
    void closeConnection(std::list<SConnection>::iterator connection);
};

// Binds, and when the path is taken, connects to it to learn whether its owner still lives. Needs
// the start-up lock: a socket that is bound but not yet listening refuses connections too, and
// would be unlinked as stale.
bool CommandChannelInternals::bindListener(const sockaddr_un& address)
{
    const sockaddr* socketAddress = reinterpret_cast<const sockaddr*>(&address);
    if (bind(mListener, socketAddress, sizeof(address)) == 0)
        return true;
    if (errno != EADDRINUSE) {
        sLogError(sErrorText("binding " + mSocketPath));
        return false;
    }
    // Something is there: a live instance answers; only a socket that refuses the connection is stale.
    int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // errno is read right after connect, before close can change it. If the probe cannot be made
    // or fails in another way, the file is left alone.
    bool isStale = (probe >= 0) && (connect(probe, socketAddress, sizeof(address)) != 0) && (errno == ECONNREFUSED);
    if (probe >= 0)
        close(probe);
    if (!isStale) {
        sLogError("another instance listens on " + mSocketPath);
        return false;
    }
    if ((unlink(mSocketPath.c_str()) != 0) || (bind(mListener, socketAddress, sizeof(address)) != 0)) {
        sLogError(sErrorText("replacing the stale " + mSocketPath));
        return false;
    }
    return true;
}

void CommandChannelInternals::acceptConnections()
{
    // One activation may stand for several waiting peers, so this goes on until the non-blocking
    // listener has no more.
    for (;;) {
        int descriptor = accept4(mListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Checked before a byte is read.
        if (CommandRequest::getPeerUserID(descriptor) != getuid()) {
            sLogError("refused a connection of another user");
            close(descriptor);
            continue;
        }
        if (mConnections.size() >= CommandChannel::kMaximumConnectionCount) {
            close(descriptor);
            continue;
        }
        mConnections.emplace_back();
        auto connection = std::prev(mConnections.end());
        connection->mDescriptor = descriptor;
        connection->mNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, mContext.get());
        QObject::connect(connection->mNotifier, &QSocketNotifier::activated, mContext.get(),
                         [this, connection] { readConnection(connection); });
        connection->mTimer = new QTimer(mContext.get());
        connection->mTimer->setSingleShot(true);
        QObject::connect(connection->mTimer, &QTimer::timeout, mContext.get(),
                         [this, connection] { closeConnection(connection); });
        // Runs from the accept and is not restarted by arriving data, so a peer that trickles
        // bytes still has 10 seconds for the whole request.
        connection->mTimer->start(CommandChannel::kConnectionTimeoutMilliseconds);
    }
}

// Reads until the decoder decides, the socket is empty or the turn's share is used up. In the last
// two cases the connection stays, and its notifier fires again while there is something to read.
void CommandChannelInternals::readConnection(std::list<SConnection>::iterator connection)
{
    char buffer[kReadChunkSize];
    CommandRequest::CDecoder::EState state = CommandRequest::CDecoder::EState::kIncomplete;
    for (int turn = 0; (turn < kReadChunksPerTurn) && (state == CommandRequest::CDecoder::EState::kIncomplete);
         turn++) {
        ssize_t count = recv(connection->mDescriptor, buffer, sizeof(buffer), 0);
        if ((count < 0) && (errno == EINTR))
            continue;
        if ((count < 0) && ((errno == EAGAIN) || (errno == EWOULDBLOCK)))
            return;
        if (count <= 0) {
            // The peer ended, or failed, before its request was whole.
            closeConnection(connection);
            return;
        }
        state = connection->mDecoder.add(buffer, static_cast<size_t>(count));
    }
    if (state == CommandRequest::CDecoder::EState::kIncomplete)
        return;
    if (state == CommandRequest::CDecoder::EState::kRefused) {
        closeConnection(connection);
        return;
    }
    // A copy, as closing the connection erases the decoder that holds the request.
    SCommandRequest request = connection->mDecoder.getRequest();
    // The sender waits for this byte, so it goes out before the handler runs. The flags keep a
    // peer that has gone from raising SIGPIPE and a full socket from stalling the loop.
    send(connection->mDescriptor, &CommandRequest::kAnswerTaken, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    closeConnection(connection);
    mHandler(request);
}

void CommandChannelInternals::closeConnection(std::list<SConnection>::iterator connection)
{
    // The notifier is switched off before its descriptor closes, since the number may be reused by
    // the next accept. The objects are deleted later because this may run inside their own signal.
    // The iterator is dead after the erase, so callers must not touch it again.
    connection->mNotifier->setEnabled(false);
    connection->mNotifier->deleteLater();
    connection->mTimer->stop();
    connection->mTimer->deleteLater();
    close(connection->mDescriptor);
    mConnections.erase(connection);
}

CommandChannel::CommandChannel(const std::string& identifier, Handler handler) :
    mInternals(new CommandChannelInternals)
{
    mInternals->mIdentifier = identifier;
    mInternals->mSocketPath = CommandRequest::getSocketPath(identifier);
    mInternals->mHandler = std::move(handler);
}

CommandChannel::~CommandChannel()
{
    // Goes first, so that notifiers end before their descriptors close and no callback reaches
    // internals that are being torn down.
    mInternals->mContext.reset();
    for (SConnection& connection : mInternals->mConnections)
        close(connection.mDescriptor);
    if (mInternals->mListener >= 0) {
        close(mInternals->mListener);
        struct stat status;
        // Device and inode show whether the path still leads to this channel's file; another
        // instance's socket at the same path stays.
        if ((lstat(mInternals->mSocketPath.c_str(), &status) == 0) && (status.st_dev == mInternals->mSocketDevice) &&
            (status.st_ino == mInternals->mSocketInode))
            unlink(mInternals->mSocketPath.c_str());
    }
    delete mInternals;
}

bool CommandChannel::start()
{
    if (isListening())
        return true;
    std::string folder = CommandRequest::getFolderPath(mInternals->mIdentifier);
    std::string message;
    // The folder is checked before the lock file is made in it. A lock that deliver() kept for
    // this process is taken over without waiting.
    if (!CommandRequest::prepareFolder(folder, message) || (CommandRequest::takeStartUpLock(folder, message) < 0)) {
        sLogError(message);
        return false;
    }
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    bool isListening = false;
    const std::string& path = mInternals->mSocketPath;
    struct stat status;
    // The address field must also hold the closing zero: with Linux's 108 bytes the longest path
    // has 107.
    if (path.size() >= sizeof(address.sun_path))
        sLogError("the socket's path is too long: " + path);
    else if ((mInternals->mListener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) < 0)
        sLogError(sErrorText("making a socket"));
    else {
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        isListening = mInternals->bindListener(address);
        // The mode is set before listen(), so nobody can connect while the file still has the mode
        // that bind gave it.
        if (isListening && ((chmod(path.c_str(), 0600) != 0) || (lstat(path.c_str(), &status) != 0) ||
                            (listen(mInternals->mListener, 16) != 0))) {
            sLogError(sErrorText("listening on " + path));
            unlink(path.c_str());
            isListening = false;
        }
        if (!isListening) {
            close(mInternals->mListener);
            mInternals->mListener = -1;
        }
    }
    // Held until the socket listens or has been given up, so that the next program does not meet
    // it between bind and listen.
    CommandRequest::releaseStartUpLock();
    if (!isListening)
        return false;

    // Filled in whenever this point is reached, since listening implies that lstat succeeded.
    mInternals->mSocketDevice = status.st_dev;
    mInternals->mSocketInode = status.st_ino;
    auto* notifier = new QSocketNotifier(mInternals->mListener, QSocketNotifier::Read, mInternals->mContext.get());
    QObject::connect(notifier, &QSocketNotifier::activated, mInternals->mContext.get(),
                     [this] { mInternals->acceptConnections(); });
    return true;
}

bool CommandChannel::isListening() const
{
    return mInternals->mListener >= 0;
}

const std::string& CommandChannel::getSocketPath() const
{
    return mInternals->mSocketPath;
}
