/*
 * Strips bidirectional control characters from a text and, only when what remains holds a
 * right-to-left letter or Arabic digit, wraps it in a first-strong isolate. Surrogate pairs are
 * decoded, so characters beyond the basic plane are tested and kept whole.
 */
#include "model/IsolatedText.h"

namespace {
bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isRightToLeft(char32_t c) {
    const QChar::Direction direction = QChar::direction(c);
    return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
}
} // namespace

QString IsolateText(const QString& text) {
    QString plain;
    plain.reserve(text.size());
    bool rightToLeft = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A lone surrogate is tested as its own code unit and kept.
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        if (pair) c = QChar::surrogateToUcs4(text[i], text[i + 1]);
        if (!isBidiControl(c)) {
            rightToLeft = rightToLeft || isRightToLeft(c);
            plain.append(text[i]);
            if (pair) plain.append(text[i + 1]);
        }
        if (pair) ++i;
    }
    if (!rightToLeft) return plain;
    return QChar(0x2068) + plain + QChar(0x2069);
}
