/*
 * Makes a label behave as a button: the constructor sets a hand cursor and strong focus and
 * installs the accessibility factory, mouse releases and key presses both end in click(), and
 * painting adds a focus frame while it has the focus.
 */
#include "widgets/ClickLabel.h"

#include "widgets/ClickableAccessible.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

ClickLabel::ClickLabel(const QString& objectName, QWidget* parent) : QLabel(parent) {
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    ClickableAccessible::install();
}

void ClickLabel::setTextInteractionFlags(Qt::TextInteractionFlags flags) {
    QLabel::setTextInteractionFlags(flags);
    // QLabel's setter resets the focus policy from the flags, so strong focus is set again after
    // it.
    setFocusPolicy(Qt::StrongFocus);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    // The click comes only when the release lands inside the label, so dragging off it before
    // releasing cancels.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) click();
}

void ClickLabel::keyPressEvent(QKeyEvent* event) {
    const bool press = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad modifier is masked out so keypad Enter still counts; auto-repeat is ignored so a
    // held key clicks once; any other modifier passes the key to QLabel.
    if (press && !event->isAutoRepeat() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        click();
        return;
    }
    QLabel::keyPressEvent(event);
}

void ClickLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) return;
    QPainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    // Shrunk by one so the frame's right and bottom edges stay inside the widget.
    frame.rect = rect().adjusted(0, 0, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}
