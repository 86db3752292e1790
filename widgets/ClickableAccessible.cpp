#include "widgets/ClickableAccessible.h"

#include "widgets/CategoryPanel.h"
#include "widgets/ClickLabel.h"

#include <QButtonGroup>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolButton>

namespace {
QAccessibleInterface* create(const QString& className, QObject* object) {
    if (className == QLatin1String("ClickLabel")) {
        auto* label = qobject_cast<ClickLabel*>(object);
        // A picture acts as a button, a text as a link.
        const bool picture = !label->pixmap().isNull();
        return new ClickableAccessible(label, picture ? QAccessible::Button : QAccessible::Link,
                                       QAccessibleActionInterface::pressAction());
    }
    if (className == QLatin1String("CategoryHeader"))
        return new ClickableAccessible(qobject_cast<QWidget*>(object), QAccessible::Button,
                                       QAccessibleActionInterface::toggleAction());
    // Qt's own interface of a tool button clicks it inside the call; one with a menu keeps it (none
    // of the program's has one).
    if (className == QLatin1String("QToolButton")) {
        auto* button = qobject_cast<QToolButton*>(object);
        if (button && !button->menu())
            return new ClickableAccessible(button, QAccessible::Button, QAccessibleActionInterface::pressAction());
    }
    return nullptr;
}

const QAbstractButton* buttonOf(const QWidget* widget) { return qobject_cast<const QAbstractButton*>(widget); }
} // namespace

ClickableAccessible::ClickableAccessible(QWidget* widget, QAccessible::Role role, QString action)
    : QAccessibleWidget(widget, role), m_action(std::move(action)) {}

void ClickableAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(create);
        return true;
    }();
    Q_UNUSED(installed);
}

QAccessible::Role ClickableAccessible::role() const {
    const QAbstractButton* button = buttonOf(widget());
    if (!button || !button->isCheckable()) return QAccessibleWidget::role();
    const bool exclusive = button->autoExclusive() || (button->group() && button->group()->exclusive());
    return exclusive ? QAccessible::RadioButton : QAccessible::CheckBox;
}

QString ClickableAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name) return QAccessibleWidget::text(t);
    // Its own name, else its caption (without a mnemonic's mark or a link's markup), else its hint;
    // never the title of the group it sits in, which Qt would give a widget without a name.
    QString name = widget()->accessibleName();
    if (name.isEmpty()) {
        if (const QAbstractButton* button = buttonOf(widget()))
            name = button->text().remove(u'&');
        else if (const auto* label = qobject_cast<const QLabel*>(widget()))
            name = QTextDocumentFragment::fromHtml(label->text()).toPlainText();
    }
    return name.isEmpty() ? widget()->toolTip() : name;
}

QAccessible::State ClickableAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (const auto* header = qobject_cast<const CategoryHeader*>(widget())) {
        state.expandable = true;
        state.expanded = !header->collapsed();
        state.collapsed = header->collapsed();
    }
    if (const QAbstractButton* button = buttonOf(widget())) {
        state.checkable = button->isCheckable();
        state.checked = button->isChecked();
        state.pressed = button->isDown();
    }
    return state;
}

QString ClickableAccessible::clickAction() const {
    const QAbstractButton* button = buttonOf(widget());
    return button && button->isCheckable() ? QAccessibleActionInterface::toggleAction() : m_action;
}

QStringList ClickableAccessible::actionNames() const {
    QStringList names;
    if (widget()->isEnabled()) names << clickAction();
    return names + QAccessibleWidget::actionNames();
}

void ClickableAccessible::doAction(const QString& actionName) {
    if (actionName != clickAction()) return QAccessibleWidget::doAction(actionName);
    if (!widget()->isEnabled()) return;
    // After the call has returned; not at all when the widget is gone by then.
    QTimer::singleShot(0, widget(), [target = QPointer<QWidget>(widget())] {
        if (!target || !target->isEnabled()) return;
        if (auto* label = qobject_cast<ClickLabel*>(target))
            label->click();
        else if (auto* header = qobject_cast<CategoryHeader*>(target))
            header->toggle();
        else if (auto* button = qobject_cast<QAbstractButton*>(target))
            button->click();
    });
}
