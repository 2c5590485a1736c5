// An X server for one test program: Xvfb on a display number it picks itself (so that programs running side by
// side never meet), 1280 x 1024 in true colour, reachable only through its local socket, stopped when the program
// ends (or dies). Without Xvfb the program stops at once, saying so. Called first thing, before any thread.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

pid_t sServer = 0;

void sStopXServer()
{
    if (sServer <= 0)
        return;
    kill(sServer, SIGTERM);
    waitpid(sServer, nullptr, 0);
    sServer = 0;
}

// The display number the server writes to the pipe once it accepts connections.
std::string sReadDisplay(int descriptor)
{
    std::string display;
    char character = 0;
    while ((read(descriptor, &character, 1) == 1) && (character != '\n'))
        display += character;
    return display;
}

} // namespace

void sStartXServer()
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        perror("pipe for Xvfb");
        std::exit(1);
    }
    std::string descriptor = std::to_string(pipeEnds[1]);
    sServer = fork();
    if (sServer == 0) {
        // A program that crashes leaves no server behind.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(pipeEnds[0]);
        execlp("Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string display = (sServer > 0) ? sReadDisplay(pipeEnds[0]) : std::string();
    close(pipeEnds[0]);
    if (display.empty()) {
        std::fprintf(stderr, "Xvfb did not start (is the xvfb package installed?)\n");
        sStopXServer();
        std::exit(1);
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
    std::atexit(sStopXServer);
}
