#include "CNetworkTransfer.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Host::CNetworkTransfer;

// One TLS connection on 127.0.0.1 with a certificate that no authority signed; it gives up after 20 seconds.
const char* const sServerScript = R"(
import socket, ssl, sys
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(1)
server.settimeout(20)
print(server.getsockname()[1], flush=True)
try:
    connection, _ = server.accept()
    connection.settimeout(20)
    tls = context.wrap_socket(connection, server_side=True)
    tls.recv(4096)
    tls.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")
    tls.close()
except Exception:
    pass
)";

// Starts the program with the arguments (no shell); its standard output goes to *output when asked for.
pid_t sStart(const std::vector<std::string>& arguments, FILE** output)
{
    std::vector<char*> vector;
    for (const std::string& argument : arguments)
        vector.push_back(const_cast<char*>(argument.c_str()));
    vector.push_back(nullptr);
    int pipeEnds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if ((output != nullptr) && (::pipe(pipeEnds) == 0)) {
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    } else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t process = -1;
    if (::posix_spawnp(&process, vector[0], &actions, nullptr, vector.data(), environ) != 0)
        process = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        ::close(pipeEnds[1]);
        *output = ::fdopen(pipeEnds[0], "r");
    }
    return process;
}

int sWait(pid_t process)
{
    int status = 0;
    while ((::waitpid(process, &status, 0) < 0) && (errno == EINTR)) {}
    return (WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
}

TEST(CNetworkTransferTLSTests, ASelfSignedCertificateIsRefused)
{
    std::string folder = std::string(std::getenv("TMPDIR")) + "/tls";
    std::filesystem::create_directories(folder);
    std::string key = folder + "/key.pem", certificate = folder + "/certificate.pem";
    pid_t maker = sStart({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
            certificate, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}, nullptr);
    if ((maker < 0) || (sWait(maker) != 0))
        GTEST_SKIP() << "no openssl program to make a certificate";

    FILE* output = nullptr;
    pid_t server = sStart({"python3", "-c", sServerScript, certificate, key}, &output);
    if ((server < 0) || (output == nullptr))
        GTEST_SKIP() << "no python3 to serve TLS";
    int port = 0;
    bool hasPort = std::fscanf(output, "%d", &port) == 1;
    std::fclose(output);
    ASSERT_TRUE(hasPort);

    std::unique_ptr<CNetworkTransfer> transfer(CNetworkTransfer::createHTTPRequest(
            "https://127.0.0.1:" + std::to_string(port) + "/", CNetworkTransfer::kMethodGET));
    CNetworkTransfer::SCallbacks callbacks;
    EXPECT_EQ(transfer->perform(callbacks), CNetworkTransfer::kResultFailed);
    EXPECT_EQ(transfer->getErrorCode(), (uint32_t) CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(transfer->getStatusCode(), 0u);
    EXPECT_EQ(sWait(server), 0);
}

} // namespace
