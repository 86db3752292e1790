/*
 * Pages a list through a remote command. PageNavigationBar shows the totals and the page boxes,
 * and emits a signal for each of its four buttons. PagedList connects those signals to First,
 * Prev, Next and Last, which move FCurrentPageIndex and fetch through its RequestQueue.
 * pageCommand builds the command for the current page. The command's reply handler stores the page
 * count from the reply's total, updates the bar and adds the rows. Next and Last therefore rely on
 * the count from the latest successful reply.
 */
#include "widgets/PagedList.h"

#include "widgets/ClickableAccessible.h"
#include "widgets/RequestQueue.h"
#include "widgets/udmResource.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

// Rounds up: exactly 2 * PageSize gives 2 pages, one more gives 3; zero or negative gives 0.
int PageCountFor(int total) {
    if (total <= 0) return 0;
    int pages = total / PageSize;
    if (total > pages * PageSize) ++pages;
    return pages;
}

PageNavigationBar::PageNavigationBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnl_Navigation"));
    ClickableAccessible::install(); // the paging buttons' actions
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    layout->setSpacing(4);
    auto label = [this, layout](const char* name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        layout->addWidget(l);
        return l;
    };
    auto pageBox = [this, layout](const char* name) {
        // The page boxes only display numbers: read-only, disabled, starting at "0".
        auto* edit = new QLineEdit(QStringLiteral("0"), this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        edit->setEnabled(false);
        edit->setAlignment(Qt::AlignCenter);
        edit->setFixedWidth(40);
        layout->addWidget(edit);
        return edit;
    };
    auto button = [this, layout](const char* name, const QString& hint, QStyle::StandardPixmap icon,
                                 const QString& accessible) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(hint);
        b->setAccessibleName(accessible);
        b->setIcon(StandardIcon(icon));
        b->setAutoRaise(true);
        layout->addWidget(b);
        return b;
    };
    // The leading stretch pushes the totals and buttons to the right; addAtStart inserts before
    // it.
    layout->addStretch(1);
    lbl_totalnum = label("lbl_totalnum", QStringLiteral("总:0条"));
    label("Label3", QStringLiteral("总"));
    edt_totalpage = pageBox("edt_totalpage");
    edt_totalpage->setAccessibleName(QStringLiteral("总页数"));
    label("Label4", QStringLiteral("页"));
    connect(button("btn_First", QStringLiteral("返回首页"), QStyle::SP_MediaSkipBackward, QStringLiteral("首页")),
            &QToolButton::clicked, this, &PageNavigationBar::firstClicked);
    connect(button("btn_Prev", QStringLiteral("返回上一页"), QStyle::SP_MediaSeekBackward, QStringLiteral("上一页")),
            &QToolButton::clicked, this, &PageNavigationBar::prevClicked);
    connect(button("btn_Next", QStringLiteral("返回下一页"), QStyle::SP_MediaSeekForward, QStringLiteral("下一页")),
            &QToolButton::clicked, this, &PageNavigationBar::nextClicked);
    connect(button("btn_Last", QStringLiteral("返回最后一页"), QStyle::SP_MediaSkipForward, QStringLiteral("最后一页")),
            &QToolButton::clicked, this, &PageNavigationBar::lastClicked);
    label("Label5", QStringLiteral("第"));
    edt_currentpage = pageBox("edt_currentpage");
    edt_currentpage->setAccessibleName(QStringLiteral("当前页"));
    label("Label6", QStringLiteral("页"));
}

void PageNavigationBar::addAtStart(const QList<QWidget*>& widgets) {
    auto* bar = qobject_cast<QBoxLayout*>(layout());
    for (int i = 0; i < widgets.size(); ++i) {
        // Reparented into the bar and inserted at 0, 1, … so they keep their order at the bar's
        // left end.
        widgets[i]->setParent(this);
        bar->insertWidget(i, widgets[i]);
    }
}

void PageNavigationBar::showTotals(int total, int pageCount, int currentPage) {
    lbl_totalnum->setText(QStringLiteral("总:%1条").arg(total));
    edt_totalpage->setText(QString::number(pageCount));
    edt_currentpage->setText(QString::number(currentPage));
}

// The request queue belongs to the owner widget; the same command generator serves loading when
// shown and explicit fetches.
PagedList::PagedList(QWidget* owner, const Services& services, PageNavigationBar* bar, PagedListConfig config)
    : QObject(owner), m_owner(owner), m_services(services), m_bar(bar), m_config(std::move(config)),
      m_requests(new RequestQueue(services, owner)) {
    m_requests->loadWhenShown([this] { return pageCommand(); });
    connect(bar, &PageNavigationBar::firstClicked, this, &PagedList::First);
    connect(bar, &PageNavigationBar::prevClicked, this, &PagedList::Prev);
    connect(bar, &PageNavigationBar::nextClicked, this, &PagedList::Next);
    connect(bar, &PageNavigationBar::lastClicked, this, &PagedList::Last);
}

// The second argument is ignored; the count comes only from PageCountFor.
void PagedList::CalculatePageInfo(int iTotal, int) { FTotalPageCount = PageCountFor(iTotal); }

void PagedList::Fetch() {
    m_requests->fetch([this] { return pageCommand(); });
}

void PagedList::PostReload() {
    m_requests->fetchLater([this] { return pageCommand(); });
}

std::optional<RemoteCommand> PagedList::pageCommand() {
    // The page asked for: the bar shows it with the reply's totals.
    const int page = FCurrentPageIndex;
    // The rows are cleared when the command is built, before its reply arrives.
    if (m_config.clearRows) m_config.clearRows();
    // The page number is always the first value, followed by any extra values.
    std::vector<CommandValue> values{page};
    if (m_config.extraValues)
        for (CommandValue& value : m_config.extraValues()) values.push_back(std::move(value));
    return RemoteCommand{m_config.command, std::move(values), m_config.failurePrefix,
                         [this, page](const RemoteReply& reply) {
                             // A refused reply leaves the totals, page count and rows untouched.
                             if (!reply.done()) {
                                 if (m_config.onRefused) m_config.onRefused(reply);
                                 return;
                             }
                             const int total = ReplyInt(reply.object, "totalnum");
                             // Sets FTotalPageCount, which Next and Last use afterwards.
                             CalculatePageInfo(total, PageSize);
                             m_bar->showTotals(total, FTotalPageCount, page);
                             if (m_config.addRows) m_config.addRows(reply.object);
                         }};
}

// Fetches page 1 again even when already on it.
void PagedList::First() {
    FCurrentPageIndex = 1;
    Fetch();
}

// One page back (not to the first page).
void PagedList::Prev() {
    // On page 1 only a hint is shown and nothing is fetched.
    if (FCurrentPageIndex > 1) {
        --FCurrentPageIndex;
        Fetch();
    } else {
        ShowHint(m_services.prompter, m_owner, QStringLiteral("已经是第一页！"));
    }
}

void PagedList::Next() {
    // Beyond the last page known from the latest reply, a hint is shown instead of a fetch.
    if (FCurrentPageIndex < FTotalPageCount) {
        ++FCurrentPageIndex;
        Fetch();
    } else {
        ShowHint(m_services.prompter, m_owner, QStringLiteral("已经是最后一页！"));
    }
}

// The last page; an empty list has no page 0, so it asks for page 1.
void PagedList::Last() {
    // A page count of 0 gives page 1; a count of 5 gives page 5.
    FCurrentPageIndex = qMax(1, FTotalPageCount);
    Fetch();
}
