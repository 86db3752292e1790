/*
 * Sizes dialogs and builds captioned form rows; each size given is raised to what the polished
 * widget needs.
 */
#include "widgets/DialogLayout.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

QSize FixDialogSize(QWidget& dialog, QSize designed) {
    // Polishing first applies the style sheet, so the size hint reflects it.
    dialog.ensurePolished();
    // expandedTo takes the larger of each dimension: designed 300x200 with a hint of 320x180 gives
    // 320x200.
    const QSize size = designed.expandedTo(dialog.minimumSizeHint());
    dialog.setFixedSize(size);
    return size;
}

void SetLeastSize(QWidget& widget, QSize least) {
    widget.ensurePolished();
    widget.setMinimumSize(least.expandedTo(widget.sizeHint()));
}

QFrame* NewRule(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(2);
    return line;
}

// Sets label to the new caption, right-aligned in column 0, with the edit in column 1; both are
// parented to the form's widget, and the buddy makes the caption's mnemonic focus the edit.
QLineEdit* AddCaptionedRow(QGridLayout& form, int row, const CaptionedRow& names, QLabel*& label, QSize labelSize,
                           QSize editSize) {
    QWidget* parent = form.parentWidget();
    label = new QLabel(names.caption, parent);
    label->setObjectName(names.labelName);
    SetLeastSize(*label, labelSize);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(names.editName);
    SetLeastSize(*edit, editSize);
    label->setBuddy(edit);
    form.addWidget(label, row, 0);
    form.addWidget(edit, row, 1);
    return edit;
}
