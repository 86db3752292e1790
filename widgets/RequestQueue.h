#pragma once
// The one path of a screen's requests to the server: the screen's request owner.
//
// A request prepares one command when it starts (a fetch may empty the screen's lists first) and
// says what becomes of the reply (RemoteCommand, widgets/RemoteCall.h). The queue sends the command
// behind the wait dialog without blocking and hands the outcome to the request's handler in the
// screen's context, from the event loop. A screen has at most one request out at a time:
// - a fetch (a page, a search, "刷新", a reload, the load after showing) shows the server's state: a
//   newer fetch replaces one that waits and gives up one that is out (its transfer is aborted, and
//   neither its reply nor its failure reaches anything);
// - an action (a command that changes something, asked for by the user) is never replaced.
// What is asked for while a request is out starts from the event loop once that request's handler
// has returned: handlers run one at a time, none inside another.
//
// The screen's load: `loadWhenShown` fetches 100 ms after the screen is shown, when it was hidden
// itself before (or never shown): the window coming back from minimised or from the tray shows what
// the screen held. Hiding the screen itself (leaving it, closing the dialog) gives up what it has out
// and stops its timer; showing it again starts what waited. Destroying it gives up what it has out.
//
// Usage (a screen that owns a list):
//     m_requests = new RequestQueue(services, this);
//     m_requests->loadWhenShown([this] { return pageCommand(); });
//     ... m_requests->fetch([this, id] { clearRows(); return searchCommand(id); });
//     ... m_requests->send(RemoteCommand{cmSaveUserInfo, {...}, failure, [this](const RemoteReply& reply) {...}});
#include "widgets/RemoteCall.h"

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTimer;
class QWidget;

class RequestQueue : public QObject {
    Q_OBJECT
public:
    // Run when the request starts: the command to send, or nothing (the request ends there).
    using Request = std::function<std::optional<RemoteCommand>()>;

    // A queue for the requests of `screen`, which it watches for showing and hiding.
    RequestQueue(const Services& services, QWidget* screen);
    ~RequestQueue() override;

    // Starts `request` now when no request of the screen is out; otherwise keeps it for later. Replaces
    // a fetch that has not started (also one waiting for the timer) and gives up a fetch that is out.
    void fetch(Request request);
    // Like fetch, but started from the event loop after `delayMs` (0: once the running handler and
    // any box it shows have returned).
    void fetchLater(Request request, int delayMs = 0);
    // An action: starts now, or after the request that is out; never replaced.
    void send(Request request);
    void send(RemoteCommand command);

    // Fetches `load` `delayMs` after the screen is shown anew (see above).
    void loadWhenShown(Request load, int delayMs = 100);

    // A request of the screen is out, or its handler runs.
    bool isRunning() const { return m_running != nullptr; }
    // The timer that starts a waiting request from the event loop (object name "Timer1").
    QTimer* timer() const { return m_timer; }

    // Gives up the request that is out (nothing of it is applied) and forgets what waits.
    void cancel();
    // cancel() on every queue of the program: the exit ends every call before the logout.
    static void cancelAll();
    // Whether some queue of the program has a request out, or one due from its running timer.
    static bool anyBusy();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pending {
        Request request;
        bool isFetch;
    };
    struct Running;
    void runOrKeep(Pending pending);
    void start(Pending pending);
    // The call's outcome, posted by its worker: the wait closes, then the handler runs.
    void deliver();
    // Aborts the call that is out (not one whose handler runs).
    void giveUp();
    void ended();
    void armTimer();
    void startNext();
    void dropWaitingFetches();

    const Services& m_services;
    QWidget* m_screen;
    QTimer* m_timer;
    std::deque<Pending> m_pending;
    std::unique_ptr<Running> m_running;
    bool m_stopped = false; // hidden since its last showing: the timer does not run
    bool m_paused = false;  // something waits for the timer, which starts on the next showing
    Request m_load;
    int m_loadDelay = 100;
    bool m_loadDue = true; // the next showing loads
};
