// A small HTTP server on 127.0.0.1 for transfer tests: it answers one connection at a time from a script the test
// gives, and records each request. It listens on a port the system picks and never reaches outside this machine.

#pragma once

#include "LoopbackSockets.h"

#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One background thread does the serving: it accepts a connection, reads a request unless it
// speaks first, records it, asks the callback for the response, writes that and closes. Its socket
// waits go through waitFor(), which gives up once mIsStopping is set, so the destructor can end
// the thread from any of them. The test's thread and the server's share mRequests under mLock. The
// callback runs on the server's thread, so state it shares with the test needs its own guarding.
class CLocalHTTPServer {
public:
    struct SRequest {
        std::string mHead;
        std::string mBody;
    };

    // What to send: the bytes, then whether to close (or to hold the connection open until the client goes).
    struct SResponse {
        std::string mBytes;
        bool mHoldsOpen = false;
    };

    using FRespond = std::function<SResponse(const SRequest& request)>;

    // A server that speaks first answers at once, before any request: a stand-in for a peer of another protocol.
    explicit CLocalHTTPServer(FRespond respond, bool speaksFirst = false) :
        mRespond(std::move(respond)), mSpeaksFirst(speaksFirst)
    {
        // On failure mPort stays 0 and no thread starts. On success the port is known before the
        // constructor returns, and early clients queue in the backlog.
        mListener = sListenOnLoopback(mPort, 8);
        if (mListener < 0)
            return;
        mThread = std::thread([this] { serve(); });
    }
    ~CLocalHTTPServer()
    {
        // The flag must be set before the join, or serve() would wait on for clients. The listener
        // is closed last, when the thread no longer polls it.
        mIsStopping = true;
        if (mThread.joinable())
            mThread.join();
        ::close(mListener);
    }

    unsigned short getPort() const { return mPort; }
    std::string getURL(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(mPort) + path;
    }
    std::vector<SRequest> getRequests()
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mRequests;
    }

    static SResponse sAnswer(unsigned status, const std::string& reason, const std::string& body,
                             bool withLength = true)
    {
        std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nConnection: close\r\n";
        // Without the length, the client can tell the end of the body only by the connection
        // closing.
        if (withLength)
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        return SResponse{head + "\r\n" + body};
    }

private:
    bool waitFor(int fileDescriptor, short events) { return sWaitFor(fileDescriptor, events, mIsStopping); }

    void serve()
    {
        while (waitFor(mListener, POLLIN)) {
            int connection = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0)
                continue;
            SRequest request;
            if (mSpeaksFirst || readRequest(connection, request)) {
                {
                    // Recorded before the answer goes out, so a client that has its answer finds
                    // the request in getRequests(). The lock ends with this block, so the callback
                    // may call getRequests() itself without deadlock.
                    std::lock_guard<std::mutex> lock(mLock);
                    mRequests.push_back(request);
                }
                SResponse response = mRespond(request);
                writeAll(connection, response.mBytes);
                if (response.mHoldsOpen)
                    holdUntilClientCloses(connection);
            }
            ::close(connection);
        }
    }

    bool readRequest(int connection, SRequest& request)
    {
        std::string bytes;
        size_t headEnd;
        // Searches all the bytes again after each read, since the blank line may be split between
        // two reads.
        while ((headEnd = bytes.find("\r\n\r\n")) == std::string::npos)
            if (!readMore(connection, bytes))
                return false;
        // For "GET / HTTP/1.1\r\n\r\nabc" headEnd is 14: the head takes 18 bytes, blank line
        // included, and "abc" starts the body.
        request.mHead = bytes.substr(0, headEnd + 4);
        request.mBody = bytes.substr(headEnd + 4);
        size_t bodyLength = 0;
        std::string lowered = request.mHead;
        for (char& character : lowered)
            character = (char) tolower(character);
        size_t field = lowered.find("\r\ncontent-length:");
        // The 17 skips "\r\ncontent-length:"; stoul passes over the space and stops at the line's
        // end. Without the field the length stays 0 and no more is read.
        if (field != std::string::npos)
            bodyLength = std::stoul(lowered.substr(field + 17));
        while (request.mBody.size() < bodyLength)
            if (!readMore(connection, request.mBody))
                return false;
        return true;
    }

    bool readMore(int connection, std::string& bytes)
    {
        char buffer[4096];
        if (!waitFor(connection, POLLIN))
            return false;
        ssize_t count = ::recv(connection, buffer, sizeof(buffer), 0);
        // 0 means the client closed its end, so a request cut short is neither recorded nor
        // answered.
        if (count <= 0)
            return false;
        bytes.append(buffer, (size_t) count);
        return true;
    }

    void writeAll(int connection, const std::string& bytes)
    {
        for (size_t written = 0; written < bytes.size();) {
            if (!waitFor(connection, POLLOUT))
                return;
            // MSG_NOSIGNAL turns a write to a vanished client into an error return; SIGPIPE would
            // by default end the test program. A send may take only part, hence the loop.
            ssize_t count = ::send(connection, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
            if (count <= 0)
                return;
            written += (size_t) count;
        }
    }

    void holdUntilClientCloses(int connection)
    {
        char buffer[256];
        // Bytes that still arrive are dropped; the wait ends on close, error or stopping.
        while (waitFor(connection, POLLIN) && (::recv(connection, buffer, sizeof(buffer), 0) > 0)) {}
    }

    FRespond mRespond;
    bool mSpeaksFirst;
    int mListener = -1;
    unsigned short mPort = 0;
    std::atomic<bool> mIsStopping{false};
    std::mutex mLock;
    std::vector<SRequest> mRequests;
    std::thread mThread;
};
