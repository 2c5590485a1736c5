#include "TerminationSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int sPipe[2] = {-1, -1};

// Async-signal-safe: one write, errno kept.
void sHandleSignal(int signalNumber)
{
    int savedErrno = errno;
    char byte = (char) signalNumber;
    [[maybe_unused]] ssize_t written = write(sPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void CTerminationSignals::install(std::function<void()> onSignal)
{
    if (pipe2(sPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    // The application's child, so that it goes with it rather than outlive the loop it belongs to.
    auto* notifier = new QSocketNotifier(sPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [onSignal = std::move(onSignal)] {
        char bytes[16];
        while (read(sPipe[0], bytes, sizeof(bytes)) > 0) {
        }
        onSignal();
    });

    struct sigaction action = {};
    action.sa_handler = sHandleSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signalNumber, &action, nullptr);
}
