// The host both PostgreSQL actions connect to when the document names none.
#pragma once

#include <QString>

// The name of the local machine.
QString defaultPostgresHost();
