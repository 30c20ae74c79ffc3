/*
 * Gives editors do-nothing defaults for the hooks they may override and one way to report a
 * change: propertiesChanged() raises a counter shared by all instances, then emits
 * outputShapeChanged() from the editor it was called on.
 */
#include "update_class_widget.h"

#include <atomic>

namespace {
std::atomic<int> propertiesChangedCalls{0};
}

UpdateClassWidget::UpdateClassWidget(QWidget* parent) : QWidget(parent) {}
UpdateClassWidget::~UpdateClassWidget() = default;

void UpdateClassWidget::commitDisplayedProperties() {}
void UpdateClassWidget::refreshDisplayOfProperties() {}
void UpdateClassWidget::userModeChanged() {}
void UpdateClassWidget::setMyScript() {}
void UpdateClassWidget::validateJSScript() {}
bool UpdateClassWidget::attemptShowCode(QString) { return false; }

void UpdateClassWidget::propertiesChanged()
{
    ++propertiesChangedCalls;
    emit outputShapeChanged();
}

int UpdateClassWidget::propertiesChangedCount()
{
    return propertiesChangedCalls;
}
