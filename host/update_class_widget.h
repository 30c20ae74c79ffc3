// Base of every action editor.
#pragma once

#include <QWidget>

class UpdateClassWidget : public QWidget {
    Q_OBJECT
public:
    explicit UpdateClassWidget(QWidget* parent);
    ~UpdateClassWidget() override;

    // Store every widget value not yet stored.
    virtual void commitDisplayedProperties();
    // Reload the widgets from the action.
    virtual void refreshDisplayOfProperties();
    virtual void userModeChanged();
    virtual void setMyScript();
    virtual void validateJSScript();
    virtual bool attemptShowCode(QString code);

    // After a change to a field that shapes the output: the document counts as
    // modified (without a MainUI::documentWasModified call) and the host
    // recomputes the output columns.
    void propertiesChanged();
    // Calls of propertiesChanged so far, by any editor.
    static int propertiesChangedCount();

signals:
    void outputShapeChanged();
};
