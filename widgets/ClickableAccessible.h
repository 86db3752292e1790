#pragma once
// What assistive technology (a screen reader, voice control) sees of the program's clickable widgets
// whose action Qt's accessibility would perform inside the assistive program's call: a link label or
// picture link (ClickLabel) is a link or a button whose Press action does what a click does; a
// navigator category header (CategoryHeader) is an expandable button whose Toggle action folds it as
// a double click does; a tool button without a menu is a button (a check box or radio button when it
// is checkable) whose Press or Toggle action clicks it. Each keeps its caption as its name.
//
// The action is performed from the event loop once the call has returned, as Qt's push buttons do:
// a click that opens a box or a dialog (which runs until it is answered) must not hold the assistive
// program, which is to read that box.
#include <QAccessibleWidget>

class ClickableAccessible : public QAccessibleWidget {
public:
    ClickableAccessible(QWidget* widget, QAccessible::Role role, QString action);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // Lets Qt's accessibility create the interfaces above, ahead of its own (for QToolButton): after
    // the application object, which installs Qt's, and before any window is asked for its interface.
    // Called at start-up and by the constructors of the widgets above and of the paging bar.
    static void install();

private:
    // The action a click is: Press, or Toggle for a checkable button.
    QString clickAction() const;

    QString m_action;
};
