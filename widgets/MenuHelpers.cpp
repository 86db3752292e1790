/*
 * Builds context-menu items and submenus that carry object names, optional tool-list icons and
 * hints. TidySeparators then hides each separator that does not stand between two visible items.
 */
#include "widgets/MenuHelpers.h"

#include <QAction>
#include <QMenu>

QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption, std::optional<ToolImage> image,
                     const QString& hint) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (image) action->setIcon(ToolIcon(*image));
    if (!hint.isEmpty()) {
        // The hint serves both as tooltip and as status-bar text.
        action->setToolTip(hint);
        action->setStatusTip(hint);
    }
    return action;
}

QMenu* AddSubmenu(QMenu* menu, const char* name, const QString& caption) {
    QMenu* submenu = menu->addMenu(caption);
    submenu->setObjectName(QString::fromLatin1(name));
    // Both the submenu and the item that opens it can be found by the same name.
    submenu->menuAction()->setObjectName(QString::fromLatin1(name));
    submenu->setToolTipsVisible(true);
    return submenu;
}

// For [A, sep1, sep2, B], sep1 becomes pending after A and sep2 stays hidden. B then shows sep1. A
// separator still pending at the end stays hidden.
void TidySeparators(QMenu* menu) {
    QAction* pending = nullptr; // the separator that would stand before the next visible item
    bool itemShown = false;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) {
            action->setVisible(false);
            if (itemShown && !pending) pending = action;
            continue;
        }
        if (!action->isVisible()) continue;
        if (pending) {
            pending->setVisible(true);
            pending = nullptr;
        }
        itemShown = true;
    }
}
