// The installer's message boxes, and a hook that records them instead of
// showing them (for tests and for hosts without a screen).
#pragma once

#include <QString>

#include <functional>

class QWidget;

using InstallerMessageHook = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

// An empty hook shows real boxes again.
void setInstallerMessageHook(InstallerMessageHook hook);

// An information box with an OK button, parented to the editor.
void showInstallerMessage(QWidget* parent, const QString& title, const QString& text);
