// One HTTP/1.1 request of the agent server, read from the socket chunk by
// chunk, its checks (Host, Origin) and the byte layout of the responses.
// Free of sockets so that every rule can be tested on plain bytes.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

namespace MCPHTTP {

enum class HTTPParseError {
    closed,         // the peer ended the stream before the end of the headers
    malformed,      // head not UTF-8, short request line, a target not starting with "/",
                    // a second Host, Origin or Content-Length, unusable length or coding
    headerTooLarge, // more than the header limit without the end of the headers
    bodyTooLarge,   // a Content-Length beyond the body limit
};

struct HTTPRequest {
    QString method;                  // upper-cased
    QString path;                    // the request target exactly as sent
    QHash<QString, QString> headers; // lower-cased name -> trimmed value
    QByteArray body;
};

struct HTTPResponse {
    int status = 200;
    QString reason;
    std::optional<QString> contentType;
    QByteArray body;

    // "HTTP/1.1 <status> <reason>", Content-Type, Content-Length,
    // Connection: close, Allow: POST for 405, blank line, body.
    QByteArray serialized() const;

    static HTTPResponse ok(QByteArray json);
    static HTTPResponse accepted();
    static HTTPResponse badRequest();
    // 400 with a JSON-RPC error (no id) that names the body's limit.
    static HTTPResponse bodyTooLarge(qsizetype limit);
    static HTTPResponse forbidden();
    static HTTPResponse methodNotAllowed();
};

// The largest read the connection makes from its socket at once.
inline constexpr qsizetype readChunkSize = 65536;

// Reads one request from successive socket reads.
class RequestReader {
public:
    enum class Status { needMore, complete, failed };

    RequestReader(qsizetype maxHeaderBytes = 65536, qsizetype maxBodyBytes = 4194304);

    // Adds one read (at most `readChunkSize` bytes); an empty read is the end of the stream.
    Status feed(const QByteArray& chunk);

    Status status() const { return status_; }
    const HTTPRequest& request() const { return request_; }
    HTTPParseError error() const { return error_; }

private:
    Status fail(HTTPParseError error);
    Status parseHead(const QByteArray& head);

    qsizetype maxHeaderBytes_;
    qsizetype maxBodyBytes_;
    bool inBody_ = false;
    qint64 bodyLength_ = 0;
    QByteArray buffer_;
    HTTPRequest request_;
    Status status_ = Status::needMore;
    HTTPParseError error_ = HTTPParseError::closed;
};

// A missing or empty Host is allowed; else it must be exactly 127.0.0.1,
// localhost or [::1] (any letter case), optionally followed by ":" and a port.
bool isAllowedHost(const QString& host);
// A missing or empty Origin is allowed; else http:// with a loopback host and
// an optional port, nothing more.
bool isAllowedOrigin(const QString& origin);

// The refusal for a request that fails the Host, Origin or method checks, in
// that order; nothing when it may go to the JSON-RPC layer. (A peer of
// another user is refused before its request is read.)
std::optional<HTTPResponse> refusal(const HTTPRequest& request);

} // namespace MCPHTTP
