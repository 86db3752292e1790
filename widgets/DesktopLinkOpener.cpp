/*
 * Asks xdg-mime whether a link scheme has a default handler, and opens links through
 * QDesktopServices.
 */
#include "widgets/Prompter.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

std::optional<bool> DesktopLinkOpener::hasHandler(const QString& scheme) {
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    // A query that takes over 5 seconds or crashes is killed and reported as unknown, as is a
    // nonzero exit; empty output means no handler.
    if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit) {
        query.kill();
        query.waitForFinished(1000);
        return std::nullopt;
    }
    if (query.exitCode() != 0) return std::nullopt;
    return !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DesktopLinkOpener::open(const QString& address) { return QDesktopServices::openUrl(QUrl(address)); }
