/*
 * Implements the message boxes, the yes/no question and the input box on Qt's dialogs, and builds
 * on any Prompter the fixed-caption helpers and the link opener with its clipboard fallback. Each
 * QtPrompter call is modal and returns only once its box is closed.
 */
#include "widgets/Prompter.h"

#include "model/IsolatedText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QUrl>
#include <QUrlQuery>

namespace {
// MessageIcon::None, and any value outside the listed cases, falls through to NoIcon.
QMessageBox::Icon toQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    case MessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}
} // namespace

void QtPrompter::showMessage(QWidget* parent, const QString& text, const QString& caption, MessageIcon icon) {
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Ok, parent);
    // Messages carry the server's returnmsg and typed text: shown as the characters they hold.
    box.setTextFormat(Qt::PlainText);
    // OK is both the default and the escape button, so Enter and Esc end the box the same way.
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
}

bool QtPrompter::askYesNo(QWidget* parent, const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    // Esc counts as No, so a box dismissed without choosing returns false.
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> QtPrompter::askText(QWidget* parent, const QString& caption, const QString& prompt,
                                           const QString& initial) {
    bool ok = false;
    const QString text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, initial, &ok);
    // Cancelling gives nullopt, while an accepted entry comes back as a value even when it is
    // empty, so callers can tell the two apart.
    if (!ok) return std::nullopt;
    return text;
}

void OpenLink(Prompter& prompter, LinkOpener& links, QWidget* parent, const QString& address) {
    const QUrl url(address);
    // hasHandler returns optional<bool>. Comparing it with false lets both true and nullopt
    // through, so opening is still tried when the desktop cannot tell. Only a definite false, or
    // open() returning false, reaches the fallback.
    if (links.hasHandler(url.scheme()) != false && links.open(address)) return;
    if (url.scheme() == QLatin1String("tencent")) {
        // For a tencent link only the uin query item goes to the clipboard, not the whole address.
        // The number shown passes through IsolateText, as the address does below.
        const QString number = QUrlQuery(url).queryItemValue(QStringLiteral("uin"));
        QGuiApplication::clipboard()->setText(number);
        ShowHint(prompter, parent, QStringLiteral("未能打开QQ，已将QQ号码 %1 复制到剪贴板。").arg(IsolateText(number)));
    } else {
        QGuiApplication::clipboard()->setText(address);
        ShowHint(prompter, parent, QStringLiteral("未能打开浏览器，已将网址复制到剪贴板：") + IsolateText(address));
    }
}

void ShowTransportFailure(Prompter& prompter, QWidget* parent, const QString& prefix, const QString& errorText) {
    prompter.showMessage(parent, prefix + errorText, QStringLiteral("错误"), MessageIcon::Error);
}

void ShowRefusal(Prompter& prompter, QWidget* parent, const QString& prefix, const QString& returnMsg,
                 MessageIcon icon) {
    prompter.showMessage(parent, prefix + IsolateText(returnMsg), QStringLiteral("提示"), icon);
}

void ShowGeneralError(Prompter& prompter, QWidget* parent, const QString& description) {
    prompter.showMessage(parent, description, QStringLiteral("错误"), MessageIcon::Error);
}

void ShowHint(Prompter& prompter, QWidget* parent, const QString& text, MessageIcon icon) {
    prompter.showMessage(parent, text, QStringLiteral("提示"), icon);
}

bool AskConfirm(Prompter& prompter, QWidget* parent, const QString& text) {
    return prompter.askYesNo(parent, text, QStringLiteral("提示"));
}
