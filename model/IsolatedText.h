#pragma once
// Text from users, the server or a file put into a text of the program's own ("%1您好",
// "%1  买入小号[%2]", "联系QQ：%1"): whatever it holds, it cannot rearrange the program's text around it.
#include <QString>

// `text` without its bidirectional controls (embeddings, overrides, isolates and the marks
// U+061C, U+200E, U+200F), so that nothing it opens runs on past its end; text with right-to-left
// letters or digits is, besides, wrapped as a first-strong isolate (U+2068 … U+2069), so that it is
// laid out on its own and neither takes the program's neutral characters along nor is taken along.
// Other text comes back as it was.
QString IsolateText(const QString& text);
