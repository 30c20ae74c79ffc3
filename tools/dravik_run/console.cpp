#include "console.h"

#include "host/main_ui.h"

#include <QByteArray>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex outputMutex;
int levelShown = 3;
bool inPlace = false;
bool progressShown = false; // a progress line drawn in place is on screen

const char* prefixOf(int level)
{
    if (level <= 1)
        return "ERROR: ";
    if (level == 2)
        return "WARNING: ";
    if (level == 3)
        return "INFO: ";
    return "DEBUG: ";
}

// Caller holds outputMutex.
void clearProgressLocked()
{
    if (progressShown) {
        std::fputs("\r\033[K", stderr);
        progressShown = false;
    }
}

void writeLine(int level, const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // Some messages open or end with line breaks of their own.
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    int lead = 0;
    while (lead < bytes.size() && (bytes[lead] == '\n' || bytes[lead] == '\r'))
        ++lead;
    bytes.remove(0, lead);
    // Every line starts with the level, also the lines of a message of
    // several ("About to execute:" and the statement's lines); some texts
    // carry their level's prefix already.
    const char* prefix = prefixOf(level);
    const size_t prefixSize = std::strlen(prefix);
    std::lock_guard<std::mutex> lock(outputMutex);
    clearProgressLocked();
    int start = 0;
    while (start <= bytes.size()) {
        int end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        int length = end - start;
        if (length > 0 && bytes[end - 1] == '\r')
            --length;
        const char* line = bytes.constData() + start;
        if (length == 0)
            std::fwrite(prefix, 1, prefixSize - 1, stderr); // "INFO:" without its blank
        else if (size_t(length) < prefixSize || std::strncmp(line, prefix, prefixSize) != 0)
            std::fputs(prefix, stderr);
        std::fwrite(line, 1, size_t(length), stderr);
        std::fputc('\n', stderr);
        start = end + 1;
    }
    std::fflush(stderr);
}

void qtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    int level = 4;
    if (type == QtCriticalMsg || type == QtFatalMsg)
        level = 1;
    else if (type == QtWarningMsg)
        level = 2;
    else if (type == QtInfoMsg)
        level = 3;
    console::log(level, text);
}

} // namespace

namespace console {

void install(int maxLevel, bool progressInPlace)
{
    levelShown = maxLevel;
    inPlace = progressInPlace;
    MainUI::setLogSink([](int level, const QString& text) { log(level, text); });
    qInstallMessageHandler(qtMessage);
}

int shownLevel()
{
    return levelShown;
}

void log(int level, const QString& text)
{
    if (level < 1)
        level = 1;
    if (level <= levelShown)
        writeLine(level, text);
}

void error(const QString& text)
{
    writeLine(1, text);
}

void progress(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::lock_guard<std::mutex> lock(outputMutex);
    if (inPlace) {
        std::fputc('\r', stderr);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fputs("\033[K", stderr);
        progressShown = true;
    } else {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fputc('\n', stderr);
    }
    std::fflush(stderr);
}

void endProgress()
{
    std::lock_guard<std::mutex> lock(outputMutex);
    clearProgressLocked();
    std::fflush(stderr);
}

} // namespace console
