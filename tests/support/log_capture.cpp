#include "log_capture.h"

#include "host/main_ui.h"

LogCapture::LogCapture()
{
    MainUI::setLogSink([this](int level, const QString& text) { lines.append(harness::LogLine{level, text}); });
}

LogCapture::~LogCapture()
{
    MainUI::setLogSink(nullptr);
}
