// Stands in for the running program at the far end of the command channel: started as the program is
// ("CommandChannelInstance FILE..." or "... --command C [--parameter P] FILE..."), it first hands its request to
// an instance that is up, as the program does. When none is, it becomes the instance: it listens, and appends its
// own request and each one it takes to the file $SONARIUM_TEST_RECORD (each as the channel's message), ending
// once $SONARIUM_TEST_COUNT are recorded, or with status 3 after a minute.

#include "CApplicationInfo.h"
#include "CommandChannel.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void sRecord(const std::string& path, const SCommandRequest& request)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << CommandRequest::encode(request);
}

} // namespace

int main(int argc, char** argv)
{
    const char* record = std::getenv("SONARIUM_TEST_RECORD");
    const char* countText = std::getenv("SONARIUM_TEST_COUNT");
    if ((record == nullptr) || (countText == nullptr))
        return 2;
    std::string recordPath = record;
    int count = std::atoi(countText);
    SCommandRequest request;
    std::string message;
    if (!CommandRequest::parseArguments(argc, argv, request, message)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return 2;
    }
    std::string identifier = Host::CApplicationInfo::getIdentifier();
    switch (CommandRequest::deliver(request, identifier, true, message)) {
        case CommandRequest::EDelivery::kDelivered:
            return 0;
        case CommandRequest::EDelivery::kUnavailable:
            std::fprintf(stderr, "%s\n", message.c_str());
            return 1;
        case CommandRequest::EDelivery::kNoInstance:
            break;
    }

    QCoreApplication application(argc, argv);
    int recorded = 0;
    auto take = [&](const SCommandRequest& taken) {
        sRecord(recordPath, taken);
        if (++recorded >= count)
            QCoreApplication::exit(0);
    };
    CommandChannel channel(identifier, take);
    if (!channel.start())
        return 1;
    take(request);
    QTimer::singleShot(60000, [] { QCoreApplication::exit(3); });
    return (recorded >= count) ? 0 : QCoreApplication::exec();
}
