#include "curl_query.h"

#include "curl_engine.h"
#include "http_address.h"
#include "retry_policy.h"

#include "host/main_ui.h"

#include <QList>
#include <QThread>
#include <cstring>

namespace {

// The request's handle and header list, freed through the engine that made
// them however the request ends.
struct CurlRequestHandles {
    const CurlEngine& engine;
    CURL* handle;
    curl_slist* headers = nullptr;
    CurlRequestHandles(const CurlEngine& engine, CURL* handle) : engine(engine), handle(handle) {}
    CurlRequestHandles(const CurlRequestHandles&) = delete;
    CurlRequestHandles& operator=(const CurlRequestHandles&) = delete;
    ~CurlRequestHandles()
    {
        if (headers)
            engine.curl_slist_free_all(headers);
        if (handle)
            engine.curl_easy_cleanup(handle);
    }
};

// What one request keeps between libcurl's callbacks.
struct Transfer {
    const char* next = nullptr; // body bytes not yet sent
    size_t left = 0;
    QByteArray headers; // response header text, for the debug log
    int status = 0;     // HTTP status of the last status line
    bool exception = false;
    QByteArray tag;       // X-ClickHouse-Exception-Tag of the response
    QByteArray format;    // X-ClickHouse-Format of the response
    QByteArray location;  // where a redirect points
    QByteArray encoding;  // Content-Encoding, other than identity
    QByteArray errorText; // the response body of a server error
    size_t delivered = 0; // response bytes handed to the reader
    ResponseWriter write = nullptr;
    void* user = nullptr;
    QueryOutcome* outcome = nullptr;
    const std::atomic<bool>* stop = nullptr;

    // A final answer other than 200 (an interim "100 Continue" is none).
    bool serverError() const { return exception || (status >= 200 && status != 200); }
    void clearResponse()
    {
        status = 0;
        exception = false;
        tag.clear();
        format.clear();
        location.clear();
        encoding.clear();
    }
};

constexpr int kHeaderTextCap = 2000;
// CURLOPT_PROTOCOLS and CURLOPT_REDIR_PROTOCOLS, the bit-mask forms.
constexpr CURLoption kProtocolsBits = CURLoption(CURLOPTTYPE_LONG + 181);
constexpr CURLoption kRedirectProtocolsBits = CURLoption(CURLOPTTYPE_LONG + 182);
constexpr int kErrorTextCap = 1 << 20;

size_t onBodyRead(char* buffer, size_t size, size_t count, void* user)
{
    Transfer* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (n > t->left)
        n = t->left;
    std::memcpy(buffer, t->next, n);
    t->next += n;
    t->left -= n;
    return n;
}

bool headerIs(const QByteArray& line, const char* name)
{
    const int n = int(std::strlen(name));
    return line.size() > n && qstrnicmp(line.constData(), name, uint(n)) == 0;
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    Transfer* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray::fromRawData(data, static_cast<int>(n));
    if (line.startsWith("HTTP/")) {
        // A new response (after "100 Continue" or a redirect) starts.
        const int blank = line.indexOf(' ');
        t->clearResponse();
        t->status = blank > 0 ? line.mid(blank + 1, 3).toInt() : 0;
    } else if (headerIs(line, "X-ClickHouse-Exception-Code:")) {
        t->exception = true;
    } else if (headerIs(line, "X-ClickHouse-Exception-Tag:")) {
        t->tag = line.mid(27).trimmed();
    } else if (headerIs(line, "X-ClickHouse-Format:")) {
        t->format = line.mid(20).trimmed();
    } else if (headerIs(line, "Location:")) {
        t->location = line.mid(9).trimmed().left(kHeaderTextCap);
    } else if (headerIs(line, "Content-Encoding:")) {
        const QByteArray encoding = line.mid(17).trimmed();
        if (!encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive) != 0)
            t->encoding = encoding.left(100);
    }
    if (t->headers.size() < kHeaderTextCap)
        t->headers.append(data, static_cast<int>(n));
    return n;
}

size_t onWrite(char* data, size_t size, size_t count, void* user)
{
    Transfer* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->stop->load(std::memory_order_acquire))
        return 0;
    // Bytes in an encoding nobody asked for are no text to parse.
    if (!t->encoding.isEmpty())
        return 0;
    if (t->serverError()) {
        // The error text is reported, never parsed as rows.
        if (t->errorText.size() < kErrorTextCap)
            t->errorText.append(data, static_cast<int>(n));
        return n;
    }
    if (t->delivered == 0) {
        t->outcome->exceptionTag = t->tag;
        t->outcome->format = t->format;
    }
    t->delivered += n;
    return t->write(data, size, count, t->user);
}

// Called by libcurl about once a second even when nothing arrives, so a stop
// also ends a stalled transfer.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const Transfer* t = static_cast<const Transfer*>(user);
    return t->stop->load(std::memory_order_acquire) ? 1 : 0;
}

// Sleeps ms, in short steps so that a stop ends the pause; false when stopped.
bool pause(int ms, const std::atomic<bool>& stop)
{
    for (int slept = 0; slept < ms; slept += 10) {
        if (stop.load(std::memory_order_acquire))
            return false;
        QThread::msleep(10);
    }
    return !stop.load(std::memory_order_acquire);
}

QString serverErrorText(const Transfer& t)
{
    const QString body = QString::fromUtf8(t.errorText);
    // The server's own message names its error; anything else (a proxy's
    // page) needs the status to make sense.
    if (t.exception || body.startsWith(QLatin1String("Code: ")))
        return QStringLiteral("ClickHouse Error: ") + body;
    QString text = QStringLiteral("ClickHouse Error: HTTP status %1").arg(t.status);
    if (!t.location.isEmpty())
        text += QStringLiteral(", pointing to '%1'").arg(addressForLog(QString::fromUtf8(t.location)));
    const QString page = body.trimmed();
    return page.isEmpty() ? text + QLatin1Char('.') : text + QStringLiteral(": ") + page;
}

QString encodingText(const Transfer& t)
{
    return QStringLiteral("ClickHouse Error: the answer came in the content encoding '%1' (HTTP status %2), which "
                          "was not asked for.")
        .arg(QString::fromLatin1(t.encoding))
        .arg(t.status);
}

} // namespace

QList<QByteArray> queryHeaders(const QueryRequest& request)
{
    QList<QByteArray> lines;
    if (request.authenMode != 0) {
        const QByteArray credentials = (request.login + QLatin1Char(':') + request.password).toUtf8();
        lines.append("Authorization: Basic " + credentials.toBase64());
    } else {
        lines.append("X-ClickHouse-User: " + request.login.toUtf8());
        lines.append("X-ClickHouse-Key: " + request.password.toUtf8());
    }
    lines.append("X-ClickHouse-Format: TSVWithNamesAndTypes");
    return lines;
}

QByteArray queryUrl(const QString& url)
{
    // Older servers ignore the format header; every version takes the
    // setting from the address.
    return (url + QStringLiteral("/?query=&default_format=TabSeparatedWithNamesAndTypes")).toLatin1();
}

void performQuery(const CurlEngine& engine, const QueryRequest& request, const std::atomic<bool>& stop,
                  ResponseWriter write, void* user, QueryOutcome* outcome)
{
    *outcome = QueryOutcome();
    CurlRequestHandles owned(engine, engine.curl_easy_init());
    CURL* handle = owned.handle;
    if (!handle) {
        outcome->kind = QueryOutcome::Failed;
        outcome->message = QStringLiteral("ClickHouse Error: libcurl cannot start a request.");
        return;
    }
    Transfer t;
    t.write = write;
    t.user = user;
    t.stop = &stop;
    t.outcome = outcome;
    char errorBuffer[CURL_ERROR_SIZE];
    errorBuffer[0] = 0;

    auto setopt = engine.curl_easy_setopt;
    setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 604800L);
    // Plain and secure HTTP only, also where a redirect leads; libraries
    // before 7.85 know only the older form of the options.
    if (setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK)
        setopt(handle, kProtocolsBits, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    if (setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK)
        setopt(handle, kRedirectProtocolsBits, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    // Larger pieces of the answer at a time when it comes fast.
    setopt(handle, CURLOPT_BUFFERSIZE, 256L << 10);
    setopt(handle, CURLOPT_WRITEFUNCTION, onWrite);
    setopt(handle, CURLOPT_WRITEDATA, &t);
    QByteArray body = request.sql.toUtf8();
    setopt(handle, CURLOPT_READFUNCTION, onBodyRead);
    setopt(handle, CURLOPT_READDATA, &t);
    setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    setopt(handle, CURLOPT_HEADERDATA, &t);
    setopt(handle, CURLOPT_NOPROGRESS, 0L);
    setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    setopt(handle, CURLOPT_XFERINFODATA, &t);
    setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    const QByteArray url = queryUrl(request.url);
    setopt(handle, CURLOPT_URL, url.constData());
    setopt(handle, CURLOPT_CUSTOMREQUEST, request.readOnly ? "GET" : "POST");
    setopt(handle, CURLOPT_UPLOAD, 1L);
    const QList<QByteArray> lines = queryHeaders(request);
    for (const QByteArray& line : lines)
        owned.headers = engine.curl_slist_append(owned.headers, line.constData());
    setopt(handle, CURLOPT_HTTPHEADER, owned.headers);

    CURLcode r = CURLE_OK;
    int attempt = 0;
    for (;;) {
        ++attempt;
        // Every attempt is the whole request again.
        t.next = body.constData();
        t.left = static_cast<size_t>(body.size());
        t.headers.clear();
        t.clearResponse();
        t.errorText.clear();
        errorBuffer[0] = 0;
        r = engine.curl_easy_perform(handle);
        if (stop.load(std::memory_order_acquire) || r == CURLE_OK)
            break;
        // Only a request that cannot have reached the server is repeated,
        // retry times after the first attempt (as the writer's curl program).
        if (!failedBeforeConnecting(r) || t.delivered > 0 || attempt > request.retry)
            break;
        if (!pause(retryPauseMs(attempt), stop))
            break;
    }

    body.clear();

    if (request.debug)
        MainUI::addLog(4, QStringLiteral("ClickHouse Debug:") + QString::fromUtf8(t.headers));
    if (stop.load(std::memory_order_acquire)) {
        outcome->kind = QueryOutcome::Stopped;
        return;
    }
    const QString reason = QString::fromUtf8(errorBuffer);
    if (!t.encoding.isEmpty()) {
        outcome->kind = QueryOutcome::Failed;
        outcome->message = encodingText(t);
    } else if (r != CURLE_OK && t.delivered > 0) {
        outcome->kind = QueryOutcome::Failed;
        outcome->message = QStringLiteral("ClickHouse Error: the transfer broke off: %1").arg(reason);
    } else if (r != CURLE_OK && failedBeforeConnecting(r)) {
        outcome->kind = QueryOutcome::Failed;
        outcome->message = QStringLiteral("ClickHouse Error: cannot reach the server after %1 attempt(s): %2")
                               .arg(attempt)
                               .arg(reason);
    } else if (r != CURLE_OK && t.serverError()) {
        outcome->kind = QueryOutcome::Failed;
        outcome->message = serverErrorText(t);
    } else if (r != CURLE_OK) {
        // It may have reached the server: not tried again.
        outcome->kind = QueryOutcome::Failed;
        outcome->message = QStringLiteral("ClickHouse Error: the request failed: %1").arg(reason);
    } else if (t.serverError()) {
        outcome->kind = QueryOutcome::Failed;
        outcome->message = serverErrorText(t);
    }
}
