// The agent server's request handling on bytes, without a socket. The first
// byte picks the layer: even, the HTTP reader fed in chunks whose size the
// second byte sets, with the request's checks and, for a request that passes
// them, its body handed on; odd, the rest is one JSON-RPC body. Writes go to
// a library held in memory that each input starts afresh; it is never saved
// (a write's answer is then the save's error), and the log of each refused
// save is kept quiet.
#include "FuzzInput.h"

#include "agent/MCPHTTP.h"
#include "agent/MCPJSONRPC.h"
#include "agent/MCPToolHandlers.h"
#include "agent/MCPWriteCoordinator.h"
#include "library/LibrarySnapshotStore.h"
#include "library/LibraryStore.h"
#include "support/FixedClock.h"

#include <QCoreApplication>
#include <QDir>
#include <QLoggingCategory>

namespace {

LibraryStore* library = nullptr;
const MCPToolHandlers::Context* tools = nullptr;
AppData sample;

void dispatch(const QByteArray& body)
{
    int completions = 0;
    MCPJSONRPC::handleBody(*tools, body, [&](std::optional<QByteArray> reply) {
        ++completions;
        if (reply)
            MCPHTTP::HTTPResponse::ok(*reply).serialized();
    });
    while (completions == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    FUZZ_CHECK(completions == 1);
}

void readRequest(FuzzInput& input)
{
    const uint8_t size = input.byte();
    const qsizetype chunk = size < 128 ? size + 1 : MCPHTTP::readChunkSize;
    const QByteArray stream = input.rest();
    MCPHTTP::RequestReader reader(4096, 65536);
    auto status = MCPHTTP::RequestReader::Status::needMore;
    for (qsizetype at = 0; at < stream.size() && status == MCPHTTP::RequestReader::Status::needMore;
         at += chunk)
        status = reader.feed(stream.mid(at, chunk));
    if (status == MCPHTTP::RequestReader::Status::needMore)
        status = reader.feed(QByteArray());
    FUZZ_CHECK(status != MCPHTTP::RequestReader::Status::needMore);
    if (status != MCPHTTP::RequestReader::Status::complete)
        return;
    const MCPHTTP::HTTPRequest& request = reader.request();
    FUZZ_CHECK(request.body.size() <= 65536);
    if (const auto refused = MCPHTTP::refusal(request)) {
        refused->serialized();
        return;
    }
    dispatch(request.body);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    new QCoreApplication(*argc, *argv);
    QLoggingCategory::setFilterRules(QStringLiteral("library-io.warning=false"));
    const QDateTime start(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    sample = AppData::sampleLibrary(start);
    auto* snapshots = new LibrarySnapshotStore([] { return sample; });
    auto* writes = new MCPWriteCoordinator(*new FixedClock(start));
    library =
        new LibraryStore(sample, QDir::tempPath() + QStringLiteral("/never-written.json"), false);
    writes->setAppDataBinding(library);
    tools = new MCPToolHandlers::Context{*snapshots, *writes, {}};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    library->commit(sample);
    FuzzInput input(data, size);
    if (input.byte() % 2 == 0)
        readRequest(input);
    else
        dispatch(input.rest());
    return 0;
}
