#include "widgets/RequestQueue.h"

#include "widgets/ufrmWaitForProcessDone.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {
// Every queue of the program (user-interface thread only).
QList<RequestQueue*>& queues() {
    static QList<RequestQueue*> all;
    return all;
}
} // namespace

// The request that is out: its command until the handler takes it, the call while the exchange
// runs, and the wait dialog shown meanwhile.
struct RequestQueue::Running {
    bool isFetch = false;
    RemoteCommand command;
    ChannelCall* call = nullptr; // a child of the queue; null once its outcome is being handled
    QPointer<TfrmWaitForProcessDone> wait;

    void closeWait() {
        if (!wait) return;
        wait->OnWM_WaitForProcessDone();
        delete wait;
    }
};

RequestQueue::RequestQueue(const Services& services, QWidget* screen)
    : QObject(screen), m_services(services), m_screen(screen), m_timer(new QTimer(this)) {
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(100);
    connect(m_timer, &QTimer::timeout, this, &RequestQueue::startNext);
    screen->installEventFilter(this);
    queues().append(this);
}

RequestQueue::~RequestQueue() {
    queues().removeOne(this);
    giveUp();
}

void RequestQueue::fetch(Request request) {
    dropWaitingFetches();
    if (m_running && m_running->isFetch) giveUp();
    runOrKeep({std::move(request), true});
}

void RequestQueue::fetchLater(Request request, int delayMs) {
    dropWaitingFetches();
    if (m_running && m_running->isFetch) giveUp();
    m_pending.push_back({std::move(request), true});
    m_timer->setInterval(delayMs);
    if (!m_running) armTimer();
}

void RequestQueue::send(Request request) { runOrKeep({std::move(request), false}); }

void RequestQueue::send(RemoteCommand command) {
    send([command = std::move(command)]() -> std::optional<RemoteCommand> { return command; });
}

void RequestQueue::runOrKeep(Pending pending) {
    // Behind the request that is out, or behind one still waiting for the timer (order is kept).
    if (m_running || !m_pending.empty()) {
        m_pending.push_back(std::move(pending));
        if (!m_running && !m_timer->isActive() && !m_paused) {
            m_timer->setInterval(0);
            armTimer();
        }
        return;
    }
    start(std::move(pending));
}

void RequestQueue::armTimer() {
    if (m_stopped)
        m_paused = true;
    else
        m_timer->start();
}

void RequestQueue::loadWhenShown(Request load, int delayMs) {
    m_load = std::move(load);
    m_loadDelay = delayMs;
}

void RequestQueue::start(Pending pending) {
    m_running = std::make_unique<Running>();
    m_running->isFetch = pending.isFetch;
    std::optional<RemoteCommand> command;
    RunGuarded(m_services, m_screen, [&] { command = pending.request(); });
    if (!command || !m_running) return ended();
    Running& running = *m_running;
    running.command = std::move(*command);
    RunGuarded(m_services, m_screen, [&] {
        const TUserInfo& user = m_services.session.currentUser;
        running.call = new ChannelCall(BuildHeadList(running.command.command),
                                       BuildDataList(running.command.command, running.command.values), ClientType,
                                       user.Fusername, user.Fuserpass, m_services.channel, this);
    });
    if (!running.call) return ended();
    connect(running.call, &ChannelCall::finished, this, &RequestQueue::deliver);
    running.wait = ShowWaitDialog(m_screen);
}

void RequestQueue::deliver() {
    if (!m_running || !m_running->call) return;
    const ChannelOutcome outcome = m_running->call->outcome();
    m_running->call->deleteLater(); // it is emitting
    m_running->call = nullptr;
    m_running->closeWait();
    // The handler is run from a copy: the queue may be given other work while it runs.
    const RemoteCommand command = m_running->command;
    const Services& services = m_services;
    QWidget* const screen = m_screen;
    const QPointer<RequestQueue> alive(this);
    if (command.onEnded) {
        RunGuarded(services, screen, command.onEnded);
    } else if (!outcome.success) {
        ShowTransportFailure(services.prompter, screen, command.failurePrefix, outcome.errorText);
    } else {
        RunGuarded(services, screen, [&] {
            RemoteReply reply;
            reply.object = ParseReply(outcome.response);
            reply.code = ReplyReturnCode(reply.object);
            reply.msg = ReplyReturnMsg(reply.object);
            if (command.onReply) command.onReply(reply);
        });
    }
    if (alive) ended();
}

void RequestQueue::giveUp() {
    if (!m_running || !m_running->call) return;
    // Destroying the call aborts its transfer and waits for its worker, which then posts nothing.
    delete m_running->call;
    m_running->call = nullptr;
    m_running->closeWait();
    m_running.reset();
}

void RequestQueue::ended() {
    m_running.reset();
    // What was asked for meanwhile starts from the event loop, after the handler that ran this one.
    if (!m_pending.empty() && !m_timer->isActive()) {
        m_timer->setInterval(0);
        armTimer();
    }
}

void RequestQueue::startNext() {
    if (m_running || m_pending.empty()) return; // the request that is out starts the next when it ends
    Pending next = std::move(m_pending.front());
    m_pending.pop_front();
    start(std::move(next));
}

void RequestQueue::dropWaitingFetches() {
    std::erase_if(m_pending, [](const Pending& pending) { return pending.isFetch; });
    if (m_pending.empty()) {
        m_timer->stop();
        m_paused = false;
    }
}

void RequestQueue::cancel() {
    giveUp();
    m_pending.clear();
    m_timer->stop();
    m_paused = false;
}

void RequestQueue::cancelAll() {
    for (RequestQueue* queue : queues()) queue->cancel();
}

bool RequestQueue::anyBusy() {
    return std::any_of(queues().begin(), queues().end(), [](const RequestQueue* queue) {
        return queue->m_running || (!queue->m_pending.empty() && queue->m_timer->isActive());
    });
}

bool RequestQueue::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_screen) return false;
    if (event->type() == QEvent::Show) {
        m_stopped = false;
        if (m_load && m_loadDue) {
            m_loadDue = false;
            fetchLater(m_load, m_loadDelay);
        } else if (m_paused) {
            m_paused = false;
            if (!m_running && !m_pending.empty()) m_timer->start();
        }
    } else if (event->type() == QEvent::Hide) {
        m_stopped = true;
        if (m_timer->isActive()) {
            m_timer->stop();
            m_paused = true;
        }
        // Hidden itself (left, or closed), not only with its window: what it has out is given up, and
        // the next showing loads anew.
        if (m_screen->isHidden()) {
            m_loadDue = true;
            if (m_running && m_running->call) {
                giveUp();
                if (!m_pending.empty()) m_paused = true;
            }
        }
    }
    return false;
}
