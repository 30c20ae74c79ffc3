#include "update_class_widget.h"

#include "main_ui.h"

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
    MainUI::documentWasModified();
    emit outputShapeChanged();
}
