#pragma once
// The frame of every list screen: a top panel, the list, the bottom bar with the task-id search and
// the page navigation, and the paged list (with the screen's request queue) that fills the list.
// The taken and the published tasks, the hall's two tabs, the two logs, the recharge and withdrawal
// lists and the downline are configurations of it (ListFrameLayout); what differs between them is
// the top panel, which the screen builds, and the measures below.
//
// Usage (a screen whose whole area is the frame):
//     ListFrameLayout layout;
//     layout.top = pnl_Top;
//     layout.listName = "lv_task";
//     layout.bottomName = "pnl_Navigate";
//     layout.search.editName = "edt_TaskID";
//     layout.paging = PagedListConfig{...};
//     auto* frame = new ListFrame(services, this, this, m_rows, layout);
//     connect(frame->searchButton(), &QPushButton::clicked, this, &Screen::btn_SearchClick);
#include "widgets/ListView.h"
#include "widgets/PagedList.h"

#include <QMargins>
#include <QObject>
#include <optional>

class QAbstractItemModel;
class QLineEdit;
class QPushButton;

// The search by task id: "任务ID：", a box and "查找"; Return in the box presses "查找".
struct ListFrameSearch {
    const char* editName = nullptr;  // nullptr: no search
    const char* labelName = nullptr; // the label's object name; nullptr: a label without one
    int editWidth = 180;
    bool fixedWidth = true;        // false: at least editWidth wide
    bool insideNavigation = false; // at the navigation bar's left end instead of before it
};

struct ListFrameLayout {
    QWidget* top = nullptr; // the screen's panel above the list; nullptr: none
    const char* listName = nullptr;
    // The frame's column: its margins, and its spacing (-1: the style's).
    std::optional<QMargins> margins = QMargins(); // nothing: the style's
    int spacing = 0;
    QMargins listMargins; // around the list
    // The panel below the list that holds the search and the navigation (41 high); nullptr: the
    // navigation bar alone below the list.
    const char* bottomName = nullptr;
    QMargins bottomMargins;
    ListFrameSearch search;
    // The list's paging; nothing: a list alone (the hall's tab of taken tasks, filled by the other tab).
    std::optional<PagedListConfig> paging;
};

class ListFrame : public QObject {
    Q_OBJECT
public:
    // Builds the frame in `host` (the screen, or a page of it) around `model` (which may come later,
    // list()->setModel). Showing `screen` anew loads its page.
    ListFrame(const Services& services, QWidget* screen, QWidget* host, QAbstractItemModel* model,
              const ListFrameLayout& layout);

    ListView* list() const { return m_list; }
    // Null without paging.
    PagedList* pagedList() const { return m_pagedList; }
    QLineEdit* searchEdit() const { return m_searchEdit; }
    QPushButton* searchButton() const { return m_searchButton; }

private:
    QWidget* buildBottom(const Services& services, QWidget* screen, QWidget* host, const ListFrameLayout& layout);

    ListView* m_list = nullptr;
    PagedList* m_pagedList = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QPushButton* m_searchButton = nullptr;
};
