#include "tests/support/HttpTestServer.h"

namespace testsupport {

HttpTestServer::HttpTestServer(HttpPeerScript script) : closesItself_(script.closeAfterResponse)
{
    server_.onAccept([script](LoopbackConnection& connection) {
        // Closing with request bytes still unread would reset the
        // connection and could cost the client the response.
        connection.waitFor(script.requestEnd);
        if (!script.response.empty())
            connection.send(script.response);
        if (script.closeAfterResponse)
            connection.close();
    });
}

std::string HttpTestServer::request(size_t index)
{
    auto connection = server_.connection(index);
    if (!connection)
        return std::string();
    // The greeting has run by now; a connection that it closed has nothing
    // more to receive.
    if (!closesItself_)
        connection->waitForClose();
    return connection->received();
}

} // namespace testsupport
