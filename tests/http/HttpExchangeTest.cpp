// Requests that run without waiting, as the main loops drive them: the
// result, the status and why there was none, the limit of a whole
// exchange, and at most 16 in flight.

#include "http/HttpRequestQueue.h"
#include "platform/Wait.h"
#include "tests/support/FramedServer.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>

namespace {

using testsupport::FramedServer;
using testsupport::HttpPeerScript;
using testsupport::HttpTestServer;

// Waits as a main loop would, then advances, until `done` or 15 s pass.
std::map<int, HttpRequestQueue::Ended> drive(HttpRequestQueue& queue, const std::function<bool()>& done)
{
    std::map<int, HttpRequestQueue::Ended> ended;
    // The deadline uses the steady clock, so a change of the system time can neither shorten nor
    // stretch the 15 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        // Collected anew on each pass, because advance() may have ended exchanges or started
        // waiting ones, and the set to wait on changes with them.
        HttpRequestQueue::Waits waits;
        queue.addWaits(waits);
        // The wait is capped at 50 ms so that `done` is asked again even when no descriptor stirs,
        // as it may depend on the server's side. A timeout of 300 waits 50, one of 20 waits 20,
        // and a negative one also waits 50.
        platform::waitForAny(waits.readable, waits.writable, waits.timeoutMs < 0 ? 50 : std::min(waits.timeoutMs, 50));
        for (HttpRequestQueue::Ended& one : queue.advance())
            ended[one.ticket] = one;
    }
    // Running into the deadline is not reported. The map then just holds fewer tickets, so callers
    // check its size or contents.
    return ended;
}

// size() counts the exchanges waiting for a place as well as those in flight, so zero means that
// nothing added is left to run.
std::map<int, HttpRequestQueue::Ended> driveToEnd(HttpRequestQueue& queue)
{
    return drive(queue, [&queue] { return queue.size() == 0; });
}

HttpRequest plainGet(int port, const std::string& path)
{
    return httpGetUrlRequest("http://127.0.0.1:" + std::to_string(port) + path, pluginUrlRules);
}

TEST(HttpExchange, GivesTheBodyAndTheStatusOrWhyThereIsNone)
{
    FramedServer framed;
    ASSERT_NE(framed.port(), 0) << framed.output();
    HttpTestServer notFound({ "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\nnope" });
    // The status is no number and there is no Content-Length: the exchange must still succeed,
    // with status 0 and a body that runs until the close.
    HttpTestServer odd({ "HTTP/1.1 abc\r\n\r\nbody until close" });
    // Sends nothing once the request's blank line has come. The last value sets how it goes on:
    // with true the client sees a close without an answer, with false (next test) it is left to
    // its limit.
    HttpTestServer silent({ "", "\r\n\r\n", true });
    testsupport::LoopbackServer refusing;
    refusing.refuse();
    HttpRequestQueue queue;
    // A status of 0 alone does not mean failure. The row with the odd status line has 0 and an
    // empty `failure`, the rows that got no answer have 0 and a reason.
    struct Row {
        const char* name;
        HttpRequest request;
        std::string body;
        int status;
        std::string failure;
    };
    const Row rows[] = {
        { "Content-Length", plainGet(framed.port(), "/length/300000"), FramedServer::body(300000), 200, "" },
        { "chunked", plainGet(framed.port(), "/chunked/5000"), FramedServer::body(5000), 200, "" },
        { "stops at its length", plainGet(framed.port(), "/length-open/10"), FramedServer::body(10), 200, "" },
        { "posted form", httpPostFormRequest("http://127.0.0.1:" + std::to_string(framed.port()) + "/form", "a=1", pluginUrlRules),
            "a=1", 200, "" },
        { "404", plainGet(notFound.port(), "/x"), "nope", 404, "" },
        { "no status code", plainGet(odd.port(), "/x"), "body until close", 0, "" },
        { "closed without an answer", plainGet(silent.port(), "/x"), "", 0, "The server sent no answer" },
        { "refused", plainGet(refusing.port(), "/x"), "", 0, "Connection refused" },
        { "no such host", httpGetUrlRequest("http://no-such-host.invalid/", pluginUrlRules), "", 0, "Host not found" },
    };
    // Exchanges run side by side and may end in any order, so results are matched to rows by
    // ticket, not by position.
    std::map<int, const Row*> byTicket;
    for (const Row& row : rows)
        byTicket[queue.add(row.request)] = &row;
    auto ended = driveToEnd(queue);
    // Has to be fatal: below, ended[...] would make an empty entry for a missing ticket and
    // compare that, hiding that the exchange never ended.
    ASSERT_EQ(ended.size(), byTicket.size());
    for (const auto& entry : byTicket) {
        const Row& row = *entry.second;
        const HttpRequestQueue::Ended& got = ended[entry.first];
        // Compared with == inside EXPECT_TRUE so that a mismatch prints the size, not 300000
        // bytes.
        EXPECT_TRUE(got.body == row.body) << row.name << ": " << got.body.size() << " bytes";
        EXPECT_EQ(got.status, row.status) << row.name;
        EXPECT_EQ(got.failure, row.failure) << row.name;
    }
}

TEST(HttpExchange, EndsWithinTheLimitOfAWholeExchange)
{
    // The status line arrives but the blank line that ends the head does not, so there is no
    // result to give and the exchange counts as timed out.
    HttpTestServer halfHead({ "HTTP/1.1 200 OK\r\nX-Field: value\r\n", "\r\n\r\n", false });
    HttpTestServer never({ "", "\r\n\r\n", false });
    // Promises 10 bytes and sends 4, then stays open: only the limit can end this one.
    HttpTestServer halfBody({ "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", "\r\n\r\n", false });
    // The limit is 300 ms, far below the 15 s of drive(), so an exchange that missed its limit
    // would still be seen to end too late or not at all.
    HttpRequestQueue queue(300);
    const int headless = queue.add(plainGet(halfHead.port(), "/x"));
    const int partial = queue.add(plainGet(halfBody.port(), "/x"));
    const int silent = queue.add(plainGet(never.port(), "/x"));
    auto ended = driveToEnd(queue);
    EXPECT_EQ(ended[headless].failure, "Timed out");
    EXPECT_EQ(ended[silent].failure, "Timed out");
    EXPECT_EQ(ended[silent].body, "");
    // What has come of the body by then is the result, as for the waiting client.
    EXPECT_EQ(ended[partial].body, "half");
    EXPECT_EQ(ended[partial].status, 200);
    EXPECT_EQ(ended[partial].failure, "");
}

TEST(HttpExchange, AtMostSixteenInFlightTheOthersWaitTheirTurn)
{
    testsupport::LoopbackServer server;
    // Reads the request and answers nothing, so each exchange keeps its place until its limit or
    // clear().
    server.onAccept([](testsupport::LoopbackConnection& connection) { connection.waitFor("\r\n\r\n"); });
    HttpRequestQueue queue(1000);
    for (int i = 0; i < 20; i++)
        queue.add(plainGet(server.port(), "/" + std::to_string(i)));
    // No advance() has run yet: add() itself starts exchanges while there is room. Of the 20
    // added, 16 are in flight and 4 wait, and size() counts both.
    EXPECT_EQ(queue.inFlight(), HttpRequestQueue::MaxInFlight);
    EXPECT_EQ(queue.size(), 20u);
    auto first = drive(queue, [&server] { return server.connectionCount() >= 16; });
    // The 16 connections must come up within the limit of 1000 ms. Nothing has ended by then, so
    // no place has been freed and a seventeenth connection would break the bound.
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(server.connectionCount(), 16u);
    EXPECT_EQ(queue.inFlight(), HttpRequestQueue::MaxInFlight);
    // The first ones end at their limit; the four waiting then go.
    auto rest = drive(queue, [&server] { return server.connectionCount() >= 20; });
    EXPECT_EQ(server.connectionCount(), 20u);
    // Each of the four late connections needs a place that an ended exchange gave up, hence at
    // least 4. More may have ended in the same passes.
    EXPECT_GE(rest.size(), 4u);
    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
}

TEST(HttpExchange, ClearEndsEveryExchange)
{
    testsupport::LoopbackServer server;
    server.onAccept([](testsupport::LoopbackConnection& connection) { connection.waitFor("\r\n\r\n"); });
    HttpRequestQueue queue;
    queue.add(plainGet(server.port(), "/a"));
    // The server must have accepted the connection before clear(), or there would be no
    // connection(0) to watch closing.
    drive(queue, [&server] { return server.connectionCount() >= 1; });
    queue.clear();
    auto connection = server.connection(0);
    ASSERT_TRUE(connection);
    EXPECT_TRUE(connection->waitForClose()) << "the dropped exchange closed its connection";
    // Dropped exchanges are not handed out as ended, so their tickets never come back from
    // advance().
    EXPECT_TRUE(queue.advance().empty());
}

} // namespace
