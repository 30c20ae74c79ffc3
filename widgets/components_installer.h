// Downloads, checks and unpacks the Oracle or PostgreSQL client components
// on the user's request, telling the user through message boxes.
#pragma once

#include "components_plan.h"

class QWidget;

// Runs the whole installation on the calling (GUI) thread; every message box
// is parented to the editor. A request made while one runs is ignored.
void installComponents(const ComponentsPlan& plan, QWidget* editor);

void installOracleComponents(QWidget* editor, ClientProbe probe);
void installPostgresComponents(QWidget* editor, ClientProbe probe);
