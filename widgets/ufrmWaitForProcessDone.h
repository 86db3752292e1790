#pragma once
// The wait dialog shown while a remote call's worker runs: modal to the user, who cannot close it,
// but shown without a loop of its own. Whoever sent the call closes it when the call has ended.
#include <QDialog>

class QLabel;
class QTimer;

// The turning picture of the wait dialog.
class WindupImage : public QWidget {
    Q_OBJECT
public:
    explicit WindupImage(QWidget* parent = nullptr);
    void start(int speedPercent);
    void stop();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_timer;
    int m_angle = 0;
};

class TfrmWaitForProcessDone : public QDialog {
    Q_OBJECT
public:
    TfrmWaitForProcessDone(QWidget* AOwner, const QString& strMsg);

    // The call has ended: the dialog closes.
    Q_INVOKABLE void OnWM_WaitForProcessDone();

    void reject() override; // Esc does nothing

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FormShow();

    QString FMsg;
    bool m_done = false;
    bool m_dragging = false;
    QPoint m_dragOffset;
    QLabel* lbl_Msg;
    WindupImage* img_Windup;
};

// The wait dialog of a call sent for `owner`, "命令正在执行，请耐心等待......", shown application-modal
// (without exec). The caller closes and deletes it once the call has ended.
TfrmWaitForProcessDone* ShowWaitDialog(QWidget* owner);
