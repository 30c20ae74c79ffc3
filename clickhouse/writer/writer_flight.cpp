// The writer's batch on its way: waiting for the server's answer, and the
// warning a stop logs while it waits.
#include "clickhouse_writer.h"

#include "common/cells.h"
#include "host/main_ui.h"

// Waits for the server's answer for the batch on its way (a second stop
// ends the wait) and queues its rows with what its send came to. False when
// the send failed (logged).
bool ClickHouseWriter::finishFlight()
{
    if (flightHeld < 0)
        return true;
    if (stopping())
        warnWaitingForAnswer();
    const CurlOutcome outcome = sender.wait();
    {
        QMutexLocker lock(&flightMutex);
        flightOn = false;
    }
    const bool sent = CurlProgram::reportOutcome(this, outcome);
    HeldRows& h = held[flightHeld];
    if (outcome.unanswered)
        MainUI::addLog(2, QStringLiteral("WARNING: upsertClickHouse: no answer came for the batch of input rows %1 to "
                                         "%2, which may have been stored all the same; its rows are passed on as "
                                         "\"ERROR\".")
                              .arg(h.firstRow)
                              .arg(h.lastRow));
    h.blockStatus = sent ? cells::StatusOk : cells::StatusError;
    queueEmit(flightHeld);
    flightHeld = -1;
    return sent;
}

// Once per batch on its way when the run is stopped: says which rows wait
// for the server's answer. Logged at the stop itself, so that it is in the
// log even when a second stop ends the program before the answer is known.
void ClickHouseWriter::warnWaitingForAnswer()
{
    QMutexLocker lock(&flightMutex);
    if (!flightOn || flightWarned)
        return;
    flightWarned = true;
    MainUI::addLog(2, QStringLiteral("WARNING: upsertClickHouse: stopped while the batch of input rows %1 to %2 is on "
                                     "its way: waiting for the server's answer. A second stop ends the wait: those "
                                     "rows may then have been stored all the same.")
                          .arg(flightFirst)
                          .arg(flightLast));
}
