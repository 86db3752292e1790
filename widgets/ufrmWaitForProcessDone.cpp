/*
 * Shows the wait dialog: a frameless, fixed-size sky-blue box with a turning twelve-spoke picture
 * and a message, centred on the primary screen. ShowWaitDialog builds it and shows it without
 * exec. showEvent then puts the message in the label and starts the turning. Until
 * OnWM_WaitForProcessDone sets m_done, Esc and close requests are both refused, so only that call
 * ends the dialog. Since the dialog has no title bar, it is moved by dragging it with the left
 * button.
 */
#include "widgets/ufrmWaitForProcessDone.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

WindupImage::WindupImage(QWidget* parent) : QWidget(parent), m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("img_Windup"));
    setFixedSize(48, 48);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // Each tick turns the picture by one spoke, 30 degrees, wrapping back to 0 at 360.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}

// The interval in ms is 10000 / speedPercent, with speedPercent raised to at least 1 and the
// result floored at 10: 500 gives 20 ms, 100 gives 100 ms, and 0 gives 10000 ms.
void WindupImage::start(int speedPercent) { m_timer->start(qMax(10, 100 * 100 / qMax(1, speedPercent))); }

void WindupImage::stop() { m_timer->stop(); }

void WindupImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(24, 24);
    painter.rotate(m_angle);
    for (int i = 0; i < 12; ++i) {
        QColor colour(255, 255, 255);
        // Alpha rises from 40 to 238 over the twelve spokes, so each spoke is brighter than the
        // one before it.
        colour.setAlpha(40 + i * 18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(QRectF(12, -2.5, 10, 5), 2.5, 2.5);
        painter.rotate(30);
    }
}

TfrmWaitForProcessDone::TfrmWaitForProcessDone(QWidget* AOwner, const QString& strMsg)
    : QDialog(AOwner, Qt::Dialog | Qt::FramelessWindowHint), FMsg(strMsg) {
    setObjectName(QStringLiteral("frmWaitForProcessDone"));
    setWindowTitle(QStringLiteral("操作正在进行，请耐心等待......"));
    setFixedSize(383, 94);
    setModal(true);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x87, 0xCE, 0xEB)); // sky blue
    setPalette(palette);

    img_Windup = new WindupImage(this);
    img_Windup->move(26, 23);

    lbl_Msg = new QLabel(QStringLiteral("操作正在执行，请耐心等待....."), this);
    lbl_Msg->setObjectName(QStringLiteral("lbl_Msg"));
    QFont font = lbl_Msg->font();
    font.setBold(true);
    font.setPixelSize(12);
    lbl_Msg->setFont(font);
    lbl_Msg->setStyleSheet(QStringLiteral("color: #800000; background: transparent;"));
    lbl_Msg->move(96, 40);
    lbl_Msg->resize(280, 18);

    // The centre of the available area minus the dialog's own centre puts the dialog in the
    // middle. The move is skipped when there is no primary screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmWaitForProcessDone::FormShow() {
    // FMsg replaces the constructor's placeholder text each time the dialog is shown.
    lbl_Msg->setText(FMsg);
    img_Windup->start(500);
}

void TfrmWaitForProcessDone::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TfrmWaitForProcessDone::OnWM_WaitForProcessDone() {
    // m_done is set first so that any later close or Esc request is let through instead of
    // ignored.
    m_done = true;
    img_Windup->stop();
    QDialog::done(QDialog::Accepted);
}

void TfrmWaitForProcessDone::reject() {
    if (m_done) QDialog::reject();
}

void TfrmWaitForProcessDone::closeEvent(QCloseEvent* event) {
    if (m_done)
        event->accept();
    else
        event->ignore();
}

void TfrmWaitForProcessDone::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // The cursor's offset from the window's top-left corner is kept so that the grab point
        // stays under the cursor while moving.
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(event);
}

void TfrmWaitForProcessDone::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - m_dragOffset);
    QDialog::mouseMoveEvent(event);
}

void TfrmWaitForProcessDone::mouseReleaseEvent(QMouseEvent* event) {
    m_dragging = false;
    QDialog::mouseReleaseEvent(event);
}

TfrmWaitForProcessDone* ShowWaitDialog(QWidget* owner) {
    auto* dialog = new TfrmWaitForProcessDone(owner, QStringLiteral("命令正在执行，请耐心等待......"));
    // Modal to the user: the rest of the program takes no input while the call is out, yet the
    // event loop that delivers the call's outcome is the program's own.
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    return dialog;
}
