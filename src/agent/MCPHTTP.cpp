// Request reading, request checks and response layout of the agent server.
#include "agent/MCPHTTP.h"

#include <QStringDecoder>

#include <algorithm>

namespace MCPHTTP {

namespace {

const QByteArray headEnd = QByteArrayLiteral("\r\n\r\n");

const QStringList singleHeaders{QStringLiteral("host"), QStringLiteral("origin"),
                                QStringLiteral("content-length")};

QString trimmedSpacesAndTabs(QStringView s)
{
    qsizetype start = 0;
    qsizetype end = s.size();
    auto isBlank = [](QChar c) { return c.category() == QChar::Separator_Space || c == u'\t'; };
    while (start < end && isBlank(s[start]))
        ++start;
    while (end > start && isBlank(s[end - 1]))
        --end;
    return s.mid(start, end - start).toString();
}

// Digits with an optional "+", within 64 bits. A negative or non-numeric
// length is refused rather than read as "no body".
std::optional<qint64> parseContentLength(const QString& value)
{
    QStringView digits(value);
    if (digits.startsWith(u'+'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 length = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return length;
}

} // namespace

QByteArray HTTPResponse::serialized() const
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason.toLatin1() + "\r\n";
    if (contentType)
        out += "Content-Type: " + contentType->toLatin1() + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n";
    if (status == 405)
        out += "Allow: POST\r\n";
    out += "\r\n";
    out += body;
    return out;
}

HTTPResponse HTTPResponse::ok(QByteArray json)
{
    return {200, QStringLiteral("OK"), QStringLiteral("application/json"), std::move(json)};
}

HTTPResponse HTTPResponse::accepted()
{
    return {202, QStringLiteral("Accepted"), std::nullopt, {}};
}

HTTPResponse HTTPResponse::badRequest()
{
    return {400, QStringLiteral("Bad Request"), std::nullopt, {}};
}

HTTPResponse HTTPResponse::bodyTooLarge(qsizetype limit)
{
    // A client that sent a body whose JSON it may never see parsed is told
    // why in the shape of its protocol; the request's id was never read.
    const QByteArray message = "Request body too large: the limit is " + QByteArray::number(limit) +
                               " bytes (" +
                               QByteArray::number(double(limit) / (1024 * 1024), 'g', 3) + " MiB).";
    return {400, QStringLiteral("Bad Request"), QStringLiteral("application/json"),
            R"({"error":{"code":-32600,"message":")" + message +
                R"("},"id":null,"jsonrpc":"2.0"})"};
}

HTTPResponse HTTPResponse::forbidden()
{
    return {403, QStringLiteral("Forbidden"), std::nullopt, {}};
}

HTTPResponse HTTPResponse::methodNotAllowed()
{
    return {405, QStringLiteral("Method Not Allowed"), std::nullopt, {}};
}

RequestReader::RequestReader(qsizetype maxHeaderBytes, qsizetype maxBodyBytes)
    : maxHeaderBytes_(maxHeaderBytes), maxBodyBytes_(maxBodyBytes)
{
}

RequestReader::Status RequestReader::fail(HTTPParseError error)
{
    error_ = error;
    status_ = Status::failed;
    buffer_.clear();
    return status_;
}

RequestReader::Status RequestReader::feed(const QByteArray& chunk)
{
    if (status_ != Status::needMore)
        return status_;
    if (!inBody_) {
        if (chunk.isEmpty())
            return fail(HTTPParseError::closed);
        buffer_ += chunk;
        const qsizetype end = buffer_.indexOf(headEnd);
        if (end < 0) {
            if (buffer_.size() > maxHeaderBytes_)
                return fail(HTTPParseError::headerTooLarge);
            return status_;
        }
        if (parseHead(buffer_.left(end)) == Status::failed)
            return status_;
        request_.body = buffer_.mid(end + headEnd.size());
        buffer_.clear();
        inBody_ = true;
    } else {
        if (chunk.isEmpty()) {
            // A peer that stops sending mid-body gets its request handled
            // with what arrived.
            status_ = Status::complete;
            return status_;
        }
        request_.body += chunk;
    }
    if (request_.body.size() >= bodyLength_) {
        request_.body.truncate(bodyLength_);
        status_ = Status::complete;
    }
    return status_;
}

RequestReader::Status RequestReader::parseHead(const QByteArray& head)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(head);
    if (decoder.hasError())
        return fail(HTTPParseError::malformed);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    const QStringList requestLine = lines.first().split(u' ', Qt::SkipEmptyParts);
    if (requestLine.size() < 2)
        return fail(HTTPParseError::malformed);
    request_.method = requestLine[0].toUpper();
    request_.path = requestLine[1];
    // Only the origin form a client sends to a server it reached directly;
    // an absolute target would name a host besides the Host header.
    if (!request_.path.startsWith(u'/'))
        return fail(HTTPParseError::malformed);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        const qsizetype colon = line.indexOf(u':');
        if (line.isEmpty() || colon < 0)
            continue;
        const QString name = trimmedSpacesAndTabs(QStringView(line).left(colon)).toLower();
        // A second Host, Origin or length would leave the checks looking at
        // one value and something else acting on another.
        if (singleHeaders.contains(name) && request_.headers.contains(name))
            return fail(HTTPParseError::malformed);
        request_.headers.insert(name, trimmedSpacesAndTabs(QStringView(line).mid(colon + 1)));
    }
    // Chunked (or any other) transfer coding is not spoken here; reading on
    // would take the coded body for a request body.
    if (request_.headers.contains(QStringLiteral("transfer-encoding")))
        return fail(HTTPParseError::malformed);
    const auto length = request_.headers.find(QStringLiteral("content-length"));
    if (length != request_.headers.end()) {
        const auto parsed = parseContentLength(*length);
        if (!parsed)
            return fail(HTTPParseError::malformed);
        if (*parsed > maxBodyBytes_)
            return fail(HTTPParseError::bodyTooLarge);
        bodyLength_ = *parsed;
    }
    return status_;
}

namespace {

// A loopback host as a client writes it, then nothing or ":" and a port of
// at most five digits; lower-cased already.
bool isLoopbackAuthority(QStringView authority)
{
    for (const QLatin1String host :
         {QLatin1String("127.0.0.1"), QLatin1String("localhost"), QLatin1String("[::1]")}) {
        if (!authority.startsWith(host))
            continue;
        const QStringView rest = authority.mid(host.size());
        if (rest.isEmpty())
            return true;
        const QStringView port = rest.mid(1);
        return rest.front() == u':' && !port.isEmpty() && port.size() <= 5 &&
               std::all_of(port.begin(), port.end(),
                           [](QChar c) { return c >= u'0' && c <= u'9'; });
    }
    return false;
}

} // namespace

bool isAllowedHost(const QString& host)
{
    return host.isEmpty() || isLoopbackAuthority(host.toLower());
}

bool isAllowedOrigin(const QString& origin)
{
    if (origin.isEmpty())
        return true;
    const QString lower = origin.toLower();
    const QLatin1String scheme("http://");
    return lower.startsWith(scheme) && isLoopbackAuthority(QStringView(lower).mid(scheme.size()));
}

std::optional<HTTPResponse> refusal(const HTTPRequest& request)
{
    if (!isAllowedHost(request.headers.value(QStringLiteral("host"))))
        return HTTPResponse::forbidden();
    if (!isAllowedOrigin(request.headers.value(QStringLiteral("origin"))))
        return HTTPResponse::forbidden();
    if (request.method != QLatin1String("POST"))
        return HTTPResponse::methodNotAllowed();
    return std::nullopt;
}

} // namespace MCPHTTP
