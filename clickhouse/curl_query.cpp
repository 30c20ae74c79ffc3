/*
 * Sends one SQL statement over HTTP with libcurl and streams the answer to the caller's writer.
 * performQuery() sets up a handle whose callbacks share one Transfer: onHeader() decides whether
 * the response is an error, and onWrite() then either collects the error text or passes the bytes
 * on. A failed attempt is repeated only while no response bytes have been passed on. The stop flag
 * is polled in the callbacks and again after the transfer, and a stopped request reports no error.
 */
#include "curl_query.h"

#include "curl_engine.h"

#include "common/run_failure.h"
#include "host/main_ui.h"

#include <QList>
#include <cstring>

namespace {

// What one request keeps between libcurl's callbacks.
struct Transfer {
    const char* next = nullptr; // body bytes not yet sent
    size_t left = 0;
    QByteArray headers; // response header text, for the debug log
    int status = 0;     // HTTP status of the last status line
    bool exception = false;
    QByteArray errorText; // the response body of a server error
    // Counted over all attempts and not reset between them; above zero it rules out another
    // attempt.
    size_t delivered = 0; // response bytes handed to the reader
    ResponseWriter write = nullptr;
    void* user = nullptr;
    const std::atomic<bool>* stop = nullptr;

    // The exception header counts as well as the status, so an error announced with status 200 is
    // still caught.
    bool serverError() const { return exception || status >= 400; }
};

// Both caps are tested before appending, so a text can exceed its cap by up to one chunk.
constexpr int kHeaderTextCap = 2000;
constexpr int kErrorTextCap = 1 << 20;

// Hands libcurl the next piece of the body, at most size * count bytes. Once left is 0 it returns
// 0, which tells libcurl that the body is complete.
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

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    Transfer* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // A view of libcurl's buffer without a copy; it is valid only during this call.
    const QByteArray line = QByteArray::fromRawData(data, static_cast<int>(n));
    if (line.startsWith("HTTP/")) {
        // A new response (after "100 Continue" or a redirect) starts.
        const int blank = line.indexOf(' ');
        // In "HTTP/1.1 200 OK" the blank is at index 8, so the three characters from index 9 give
        // 200. A line without a blank gives 0.
        t->status = blank > 0 ? line.mid(blank + 1, 3).toInt() : 0;
        t->exception = false;
    } else if (line.size() > 28 && qstrnicmp(line.constData(), "X-ClickHouse-Exception-Code:", 28) == 0) {
        // The compared name is 28 characters long with its colon. Case is ignored because HTTP/2
        // sends header names in lower case.
        t->exception = true;
    }
    if (t->headers.size() < kHeaderTextCap)
        t->headers.append(data, static_cast<int>(n));
    // The full count is returned even when the text was not kept, since a smaller one would make
    // libcurl abort the transfer.
    return n;
}

size_t onWrite(char* data, size_t size, size_t count, void* user)
{
    Transfer* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Taking 0 bytes of a chunk makes libcurl end the transfer with a write error.
    if (t->stop->load(std::memory_order_acquire))
        return 0;
    if (t->serverError()) {
        // The error text is reported, never parsed as rows.
        if (t->errorText.size() < kErrorTextCap)
            t->errorText.append(data, static_cast<int>(n));
        return n;
    }
    // Counted before the call, so even a chunk that the writer refuses prevents a repeat of the
    // request.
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

} // namespace

QByteArray queryBody(const QString& sql)
{
    QByteArray body = sql.toUtf8();
    body.replace('\t', "\\t");
    return body;
}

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
    // Asks for tab-separated rows preceded by a line with the column names.
    lines.append("X-ClickHouse-Format: TSVWithNames");
    return lines;
}

// Blocks until the request succeeds, fails for good or is stopped. The write callback runs on the
// calling thread, inside curl_easy_perform().
void performQuery(const CurlEngine& engine, const QueryRequest& request, const std::atomic<bool>& stop,
                  ResponseWriter write, void* user, ActionItem* action)
{
    CURL* handle = engine.curl_easy_init();
    if (!handle) {
        action->hasError = true;
        return;
    }
    Transfer t;
    t.write = write;
    t.user = user;
    t.stop = &stop;
    char errorBuffer[CURL_ERROR_SIZE];
    errorBuffer[0] = 0;

    auto setopt = engine.curl_easy_setopt;
    // In seconds: 7 * 24 * 3600 = 604800, so a loaded CA store is reused for a week.
    setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 604800L);
    setopt(handle, CURLOPT_WRITEFUNCTION, onWrite);
    setopt(handle, CURLOPT_WRITEDATA, &t);
    // The handle keeps pointers to t and errorBuffer, and t.next points into this array, so all
    // three must stay alive and in place until the last attempt is over.
    QByteArray body = queryBody(request.sql);
    setopt(handle, CURLOPT_READFUNCTION, onBodyRead);
    setopt(handle, CURLOPT_READDATA, &t);
    setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
    setopt(handle, CURLOPT_HEADERDATA, &t);
    // libcurl calls onProgress() only when NOPROGRESS is 0.
    setopt(handle, CURLOPT_NOPROGRESS, 0L);
    setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
    setopt(handle, CURLOPT_XFERINFODATA, &t);
    setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    const QByteArray url = (request.url + QStringLiteral("/?query=")).toLatin1();
    setopt(handle, CURLOPT_URL, url.constData());
    setopt(handle, CURLOPT_CUSTOMREQUEST, request.readOnly ? "GET" : "POST");
    // Upload mode makes libcurl send the body through onBodyRead(), while CUSTOMREQUEST replaces
    // only the method word. Thus even a GET carries the statement in its body.
    setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_slist* list = nullptr;
    const QList<QByteArray> lines = queryHeaders(request);
    for (const QByteArray& line : lines)
        list = engine.curl_slist_append(list, line.constData());
    // libcurl does not copy the list, so it is freed only after the last attempt.
    setopt(handle, CURLOPT_HTTPHEADER, list);

    enum { Exhausted, Done, Broken } outcome = Exhausted;
    // Here retry counts attempts: 5 means at most five requests, and 0 or less means none, which
    // leaves the outcome Exhausted.
    for (int attempts = request.retry; attempts > 0; --attempts) {
        // Every attempt is the whole request again.
        t.next = body.constData();
        t.left = static_cast<size_t>(body.size());
        t.headers.clear();
        t.status = 0;
        t.exception = false;
        t.errorText.clear();
        errorBuffer[0] = 0;
        const CURLcode r = engine.curl_easy_perform(handle);
        // An HTTP error status also ends with CURLE_OK, so a statement the server rejects is not
        // sent again; serverError() sorts it out below.
        if (stop.load(std::memory_order_acquire) || r == CURLE_OK) {
            outcome = Done;
            break;
        }
        // Rows already reached the parser: sending again would repeat them.
        if (t.delivered > 0) {
            outcome = Broken;
            break;
        }
    }

    engine.curl_slist_free_all(list);
    engine.curl_easy_cleanup(handle);
    body.clear();

    if (request.debug)
        MainUI::addLog(4, QStringLiteral("ClickHouse Debug:") + QString::fromUtf8(t.headers));
    if (stop.load(std::memory_order_acquire))
        return;
    if (outcome == Exhausted) {
        // Every attempt failed to reach the server: say why, or the run ends
        // failed without a word. retry 0 makes no attempt and stays silent.
        if (request.retry > 0)
            failRun(action, QStringLiteral("ClickHouse Error: cannot reach the server after %1 attempt(s): %2")
                                .arg(request.retry)
                                .arg(QString::fromUtf8(errorBuffer)));
        else
            action->hasError = true;
    } else if (outcome == Broken) {
        failRun(action, QStringLiteral("ClickHouse Error: the transfer broke off: %1")
                            .arg(QString::fromUtf8(errorBuffer)));
    } else if (t.serverError()) {
        QString text = QString::fromUtf8(t.errorText);
        // An error without a body still gets a message, for example "HTTP status 503".
        if (text.isEmpty())
            text = QStringLiteral("HTTP status %1").arg(t.status);
        failRun(action, QStringLiteral("ClickHouse Error: ") + text);
    }
}
