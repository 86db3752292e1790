#include "shell/Platform.h"

#include <QFileInfo>

bool CanWriteInFolder(const QString& folder) {
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

QStringList ChineseFontFamilies() {
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei")};
}
