#pragma once
// A label that acts as a link or a picture button: hand cursor, `clicked` on a left-button release
// inside it, and an accessible name so that it can be found without seeing it. It takes the focus by
// Tab or a click (drawn as a focus frame) and Space, Enter or Return press it. Assistive technology
// presses it through its accessible Press action (ClickableAccessible), which calls click() once the
// action has returned.
#include <QLabel>

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    ClickLabel(const QString& objectName, QWidget* parent = nullptr);

    // What a click does: emits `clicked`.
    void click() { emit clicked(); }
    // QLabel's, which also sets the focus policy from the flags: a click label keeps taking the focus
    // whatever its text allows (a link caption is pressed as a whole, not followed by QLabel).
    void setTextInteractionFlags(Qt::TextInteractionFlags flags);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
