// Reading one request from socket-sized chunks, the Host/Origin/method
// checks and the byte layout of the responses.
#include "agent/MCPHTTP.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace MCPHTTP;
using Status = RequestReader::Status;

namespace {

// Feeds the chunks in order; an empty chunk stands for the end of the stream.
RequestReader readAll(const QList<QByteArray>& chunks, qsizetype maxHead = 65536,
                      qsizetype maxBody = 4194304)
{
    RequestReader reader(maxHead, maxBody);
    for (const QByteArray& chunk : chunks) {
        if (reader.feed(chunk) != Status::needMore)
            break;
    }
    return reader;
}

struct ReaderCase {
    const char* name;
    QList<QByteArray> chunks;
    Status status;
    HTTPParseError error = HTTPParseError::closed;
    QByteArray body = {};
};

TEST(RequestReaderTest, Cases)
{
    const QByteArray post = "POST /mcp HTTP/1.1\r\nHost: localhost\r\n";
    const ReaderCase cases[] = {
        {"whole request in one read",
         {post + "Content-Length: 2\r\n\r\n{}"},
         Status::complete,
         {},
         "{}"},
        {"split across reads",
         {"POST / HTTP/1.1\r\nContent-Le", "ngth: 4\r\n\r", "\nab", "cd"},
         Status::complete,
         {},
         "abcd"},
        {"no length: empty body", {post + "\r\nignored"}, Status::complete, {}, ""},
        {"extra bytes after the body are dropped",
         {post + "Content-Length: 2\r\n\r\n{}POST / HTTP/1.1\r\n\r\n"},
         Status::complete,
         {},
         "{}"},
        {"end of stream in the body keeps what arrived",
         {post + "Content-Length: 10\r\n\r\nabc", ""},
         Status::complete,
         {},
         "abc"},
        {"end of stream in the head",
         {"POST / HTTP/1.1\r\nHost: x", ""},
         Status::failed,
         HTTPParseError::closed},
        {"nothing at all", {""}, Status::failed, HTTPParseError::closed},
        {"one-word request line", {"POST\r\n\r\n"}, Status::failed, HTTPParseError::malformed},
        {"head not UTF-8",
         {"POST /\xff HTTP/1.1\r\n\r\n"},
         Status::failed,
         HTTPParseError::malformed},
        {"negative length",
         {post + "Content-Length: -5\r\n\r\n"},
         Status::failed,
         HTTPParseError::malformed},
        {"non-numeric length",
         {post + "Content-Length: ten\r\n\r\n"},
         Status::failed,
         HTTPParseError::malformed},
        {"length beyond 64 bits",
         {post + "Content-Length: 99999999999999999999\r\n\r\n"},
         Status::failed,
         HTTPParseError::malformed},
        {"plus sign accepted", {post + "Content-Length: +2\r\n\r\nok"}, Status::complete, {}, "ok"},
        {"chunked body refused",
         {post + "Transfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n"},
         Status::failed,
         HTTPParseError::malformed},
        // Forms no client sends to a server it reached directly.
        {"absolute-form target",
         {"POST http://evil.example/mcp HTTP/1.1\r\nHost: localhost\r\n\r\n"},
         Status::failed,
         HTTPParseError::malformed},
        {"asterisk target", {"POST * HTTP/1.1\r\n\r\n"}, Status::failed, HTTPParseError::malformed},
        {"second Host",
         {post + "host: evil.example\r\n\r\n"},
         Status::failed,
         HTTPParseError::malformed},
        {"second Origin",
         {post + "Origin: http://localhost\r\nOrigin: http://evil.example\r\n\r\n"},
         Status::failed,
         HTTPParseError::malformed},
        {"second length",
         {post + "Content-Length: 2\r\nContent-Length: 0\r\n\r\n{}"},
         Status::failed,
         HTTPParseError::malformed},
        {"largest body accepted", {post + "Content-Length: 4194304\r\n\r\n"}, Status::needMore},
        {"one byte more refused",
         {post + "Content-Length: 4194305\r\n\r\n"},
         Status::failed,
         HTTPParseError::bodyTooLarge},
    };
    for (const auto& c : cases) {
        const RequestReader reader = readAll(c.chunks);
        EXPECT_EQ(reader.status(), c.status) << c.name;
        if (c.status == Status::failed) {
            EXPECT_EQ(reader.error(), c.error) << c.name;
        }
        if (c.status == Status::complete) {
            EXPECT_EQ(reader.request().body, c.body) << c.name;
        }
    }
}

TEST(RequestReaderTest, HeaderLimitAppliesOnlyUntilTheEndOfTheHead)
{
    const QByteArray start = "POST / HTTP/1.1\r\nX: ";
    const QByteArray filler(65536 - start.size(), 'a');
    // Exactly 65536 bytes without the end of the head: still read on.
    RequestReader atLimit = readAll({start + filler});
    EXPECT_EQ(atLimit.status(), Status::needMore);
    // One more byte without the end: refused.
    EXPECT_EQ(readAll({start + filler, "a"}).error(), HTTPParseError::headerTooLarge);
    // The read that carries the buffer past the limit also ends the head: parsed.
    const RequestReader ended = readAll({start + filler, "\r\n\r\n"});
    EXPECT_EQ(ended.status(), Status::complete);
    EXPECT_EQ(ended.request().headers.value("x").size(), filler.size());
}

TEST(RequestReaderTest, ParsesRequestLineAndHeaders)
{
    const RequestReader reader =
        readAll({"post  /any/path?q=1   HTTP/1.1\r\nHOST:  localhost:51703 \r\nno colon line\r\n"
                 "X-Dup: one\r\nx-dup:\ttwo\t\r\n\r\n"});
    ASSERT_EQ(reader.status(), Status::complete);
    const HTTPRequest& r = reader.request();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/any/path?q=1");
    EXPECT_EQ(r.headers.value("host"), "localhost:51703");
    EXPECT_EQ(r.headers.value("x-dup"), "two");
    EXPECT_EQ(r.headers.size(), 2);
}

TEST(RequestChecksTest, HostValues)
{
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"localhost:51703", true},
        {"LOCALHOST", true},
        {"127.0.0.1:51703", true},
        {"127.0.0.1", true},
        {"[::1]:51703", true},
        {"[::1]", true},
        {"[::1", false},
        {"127.0.0.1:51703@evil.example", false},
        {"[::1]evil.example", false},
        {"localhost:", false},
        {"localhost:123456", false},
        {"localhost:80:80", false},
        {"::1", false},
        {"192.168.1.5:51703", false},
        {"127.0.0.1.evil.com", false},
        {"localhost.evil.com:80", false},
        {"example.com", false},
        {"[::2]:1", false},
    };
    for (const auto& [host, allowed] : cases)
        EXPECT_EQ(isAllowedHost(QString::fromLatin1(host)), allowed) << host;
}

TEST(RequestChecksTest, OriginValues)
{
    const std::pair<const char*, bool> cases[] = {
        {"", true},
        {"http://localhost", true},
        {"http://localhost:3000", true},
        {"HTTP://LOCALHOST:3000", true},
        {"http://127.0.0.1:51703", true},
        {"http://[::1]:8080", true},
        {"https://localhost", false},
        {"http://localhost.evil.com", false},
        {"http://127.0.0.1.nip.io", false},
        {"http://localhost:3000/path", false},
        {"http://localhost:", false},
        {"http://127.0.0.1:80@evil.example", false},
        {"http://[::1]evil.example", false},
        {"null", false},
    };
    for (const auto& [origin, allowed] : cases)
        EXPECT_EQ(isAllowedOrigin(QString::fromLatin1(origin)), allowed) << origin;
}

TEST(RequestChecksTest, RefusalOrder)
{
    auto request = [](const char* method, const char* host, const char* origin) {
        HTTPRequest r;
        r.method = QString::fromLatin1(method);
        if (*host)
            r.headers.insert("host", QString::fromLatin1(host));
        if (*origin)
            r.headers.insert("origin", QString::fromLatin1(origin));
        return r;
    };
    struct Case {
        const char* method;
        const char* host;
        const char* origin;
        int status; // 0: handed on
    };
    const Case cases[] = {
        {"POST", "localhost", "", 0},
        {"POST", "", "", 0},
        {"GET", "localhost", "", 405},
        {"GET", "evil.com", "", 403}, // the Host check comes first
        {"POST", "localhost", "https://localhost", 403},
        {"OPTIONS", "localhost", "http://localhost:3000", 405},
    };
    for (const auto& c : cases) {
        const auto refused = refusal(request(c.method, c.host, c.origin));
        EXPECT_EQ(refused ? refused->status : 0, c.status) << c.method << ' ' << c.host;
    }
}

TEST(HTTPResponseTest, Layout)
{
    EXPECT_EQ(HTTPResponse::ok("{}").serialized(),
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
              "Connection: close\r\n\r\n{}");
    EXPECT_EQ(HTTPResponse::accepted().serialized(),
              "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(HTTPResponse::methodNotAllowed().serialized(),
              "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n"
              "Allow: POST\r\n\r\n");
    EXPECT_EQ(HTTPResponse::badRequest().serialized(),
              "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

} // namespace
