// The running instance's end of the command channel (CommandRequest.h): a socket on the main loop that takes
// requests from later starts of the program and from droplets, each handed to the application as it completes.
// Connections are read without blocking and alone: a peer that sends nothing, sends garbage or far too much is
// dropped by itself, and the others go on. Main thread only.

#pragma once

#include "CommandRequest.h"

#include <functional>
#include <string>

struct CommandChannelInternals;

class CommandChannel {
public:
    using Handler = std::function<void(const SCommandRequest& request)>;

    // The channel of the application with the identifier; the handler runs on the main loop.
    CommandChannel(const std::string& identifier, Handler handler);
    // Stops listening and removes the socket, if it is still the one this channel made.
    ~CommandChannel();
    CommandChannel(const CommandChannel&) = delete;
    CommandChannel& operator=(const CommandChannel&) = delete;

    // Listens, replacing a socket nobody listens on any more. False, with one error line logged, when the folder
    // is not safe, another instance listens, or the socket cannot be made. Lets the next start-up in either way.
    bool start();
    bool isListening() const;
    const std::string& getSocketPath() const;

    // A connection that has not completed its request by then is dropped.
    static constexpr int kConnectionTimeoutMilliseconds = 10000;
    // Connections beyond these are closed at once.
    static constexpr size_t kMaximumConnectionCount = 16;

private:
    CommandChannelInternals* mInternals;
};
