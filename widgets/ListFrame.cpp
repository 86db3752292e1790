/*
 * Builds a list screen's frame inside `host` as one vertical column: the optional top panel, then
 * the list, then, only when paging is configured, a bottom part made by buildBottom. buildBottom
 * creates the page navigation bar and the PagedList that drives it, and optionally the task-id
 * search. It returns either a 41-pixel named panel holding the search and the bar in a row, or the
 * bar alone. The search widgets go either before the bar in that row or inside the bar at its
 * start.
 */
#include "widgets/ListFrame.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Parented to `host`, so the frame object is deleted with the widgets it laid out.
ListFrame::ListFrame(const Services& services, QWidget* screen, QWidget* host, QAbstractItemModel* model,
                     const ListFrameLayout& layout)
    : QObject(host) {
    auto* column = new QVBoxLayout(host);
    // An empty optional keeps the style's margins; the default is zero margins.
    if (layout.margins) column->setContentsMargins(*layout.margins);
    if (layout.spacing >= 0) column->setSpacing(layout.spacing);
    if (layout.top) column->addWidget(layout.top);

    m_list = new ListView(QString::fromLatin1(layout.listName), host);
    if (model) m_list->setModel(model);
    // Without list margins the list takes the column's stretch directly; otherwise a wrapping
    // layout carries the margins and the stretch.
    if (layout.listMargins.isNull()) {
        column->addWidget(m_list, 1);
    } else {
        auto* around = new QVBoxLayout;
        around->setContentsMargins(layout.listMargins);
        around->addWidget(m_list);
        column->addLayout(around, 1);
    }
    // Null without paging, so nothing is added below the list.
    if (QWidget* bottom = buildBottom(services, screen, host, layout)) column->addWidget(bottom);
}

QWidget* ListFrame::buildBottom(const Services& services, QWidget* screen, QWidget* host,
                                const ListFrameLayout& layout) {
    // Without paging there is no bar and no search, even if a search was asked for, and
    // pagedList() stays null.
    if (!layout.paging) return nullptr;
    QWidget* bottom = nullptr;
    QBoxLayout* row = nullptr;
    if (layout.bottomName) {
        auto* panel = new QFrame(host);
        panel->setObjectName(QString::fromLatin1(layout.bottomName));
        panel->setFixedHeight(41);
        row = new QHBoxLayout(panel);
        row->setContentsMargins(layout.bottomMargins);
        bottom = panel;
    }
    auto* navigation = new PageNavigationBar(bottom ? bottom : host);
    m_pagedList = new PagedList(screen, services, navigation, *layout.paging);

    QList<QWidget*> search;
    if (const ListFrameSearch& wanted = layout.search; wanted.editName) {
        // The search widgets belong to the bar when they sit inside it, otherwise to the bottom
        // panel.
        QWidget* parent = wanted.insideNavigation ? static_cast<QWidget*>(navigation) : bottom;
        auto* label = new QLabel(QStringLiteral("任务ID："), parent);
        if (wanted.labelName) label->setObjectName(QString::fromLatin1(wanted.labelName));
        m_searchEdit = new QLineEdit(parent);
        m_searchEdit->setObjectName(QString::fromLatin1(wanted.editName));
        m_searchEdit->setPlaceholderText(QStringLiteral("输入待查找的任务ID"));
        if (wanted.fixedWidth)
            m_searchEdit->setFixedWidth(wanted.editWidth);
        else
            m_searchEdit->setMinimumWidth(wanted.editWidth);
        label->setBuddy(m_searchEdit);
        m_searchButton = new QPushButton(QStringLiteral("查找"), parent);
        m_searchButton->setObjectName(QStringLiteral("btn_Search"));
        // Return clicks the button, so a screen connected to clicked() handles both.
        connect(m_searchEdit, &QLineEdit::returnPressed, m_searchButton, &QPushButton::click);
        QWidget::setTabOrder(m_searchEdit, m_searchButton);
        search = {label, m_searchEdit, m_searchButton};
        // Moved into the bar and cleared, so the row below does not add them a second time.
        if (wanted.insideNavigation) {
            navigation->addAtStart(search);
            search.clear();
        }
    }
    // No panel: the bar itself is what the column places below the list.
    if (!row) return navigation;
    for (QWidget* widget : search) row->addWidget(widget);
    // The bar takes the rest of the row after any search widgets.
    row->addWidget(navigation, 1);
    return bottom;
}
