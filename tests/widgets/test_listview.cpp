// The list view's measuring and drawing against replies no person would send: pages whose names
// run to 50,000 characters leave the heap where it was, the columns at a width a screen can show and
// the cells' texts short enough to draw at once.
#include "widgets/ListView.h"

#include <QSortFilterProxyModel>
#include <QTest>

#include <optional>

#if defined(__SANITIZE_ADDRESS__)
#include <cstddef>
// The sanitizer's runtime says what its heap holds (GCC ships the runtime, not this declaration's header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The bytes the program holds on its heap right now; none where the C library does not say (the
// Windows build's C runtime).
std::optional<qint64> heapInUse() {
#if defined(__SANITIZE_ADDRESS__)
    return qint64(__sanitizer_get_current_allocated_bytes());
#elif defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#else
    return std::nullopt;
#endif
}

constexpr int NameLength = 50'000;

// A page of 20 rows whose names are all different and NameLength characters long.
void fillPage(RecordTableModel<QString>& rows, int page) {
    rows.clear();
    for (int row = 0; row < 20; ++row) {
        const QString id = QStringLiteral("T%1").arg(page * 20 + row);
        QString name = id + QLatin1Char(' ');
        name += QString(NameLength - name.size(), QLatin1Char('m'));
        rows.append(id, {id, name, QStringLiteral("完成")});
    }
    // The columns are fitted from the event loop, once the rows are in.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestListView : public QObject {
    Q_OBJECT
private slots:
    void longNamesKeepTheHeapAndTheColumnsBounded() {
        const QList<ListColumn> columns = {
            {QStringLiteral("ID"), 50}, {QStringLiteral("名称"), 150}, {QStringLiteral("状态"), 80}};
        RecordTableModel<QString> rows(columns, [](const QString& id) { return id; });
        ListView view(QStringLiteral("lv_names"));
        view.setModel(&rows);
        view.resize(900, 500);
        view.show();

        for (int page = 0; page < 5; ++page) fillPage(rows, page);
        const std::optional<qint64> before = heapInUse();
        for (int page = 5; page < 35; ++page) fillPage(rows, page);
        if (const std::optional<qint64> after = heapInUse(); before && after) {
            const qint64 grown = *after - *before;
            // Thirty pages of new names: what one page holds, and nothing that adds up page by page.
            QVERIFY2(grown < 4 * 1024 * 1024, qPrintable(QStringLiteral("the heap grew by %1 bytes").arg(grown)));
        } else {
            qWarning("the heap is not measured here (no glibc): its growth is not checked");
        }

        // Short ids ("T699" at most): the least width, or a few pixels more where the font is wider.
        QVERIFY2(view.columnWidth(0) >= 50 && view.columnWidth(0) < 80,
                 qPrintable(QString::number(view.columnWidth(0))));
        QCOMPARE(view.columnWidth(1), ListView::MaximumColumnWidth);
        QCOMPARE(view.columnWidth(2), 80);
        QVERIFY(view.widthCacheBytes() <= ListView::WidthCacheBytes);
        // What a cell draws is bounded too; the model keeps the whole name.
        QCOMPARE(view.model()->index(0, 1).data().toString().size(), ListModel::DisplayedCharacters);
        QCOMPARE(rows.cellText(0, 1).size(), NameLength);
    }

    // The least widths come from the model's columns, also through a proxy; content widens them.
    void leastWidthsComeFromTheModel() {
        RecordTableModel<QString> rows({{QStringLiteral("ID"), 50}, {QStringLiteral("名称"), 150}},
                                       [](const QString& id) { return id; });
        QSortFilterProxyModel filter;
        filter.setSourceModel(&rows);
        ListView view(QStringLiteral("lv_names"));
        view.setModel(&filter);
        QCOMPARE(view.columnWidth(0), 50);
        QCOMPARE(view.columnWidth(1), 150);
        rows.append(QStringLiteral("T1"), {QStringLiteral("T1"), QString(40, QLatin1Char('m'))});
        QCoreApplication::processEvents();
        QCOMPARE(view.columnWidth(0), 50);
        QVERIFY(view.columnWidth(1) > 150);
        QVERIFY(view.columnWidth(1) < ListView::MaximumColumnWidth);
    }
};

QTEST_MAIN(TestListView)
#include "test_listview.moc"
