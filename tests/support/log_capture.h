// Collects the lines the actions log while it lives.
#pragma once

#include "action_harness.h"

#include <QVector>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QVector<harness::LogLine> lines;
};
