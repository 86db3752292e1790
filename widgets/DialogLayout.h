#pragma once
// Pieces shared by the dialogs laid out for the program's own font: the dialog's size, fixed as drawn
// unless the texts need more, and the rows of caption and box of their forms.
#include <QSize>
#include <QString>

class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

// Polishes `dialog` (its style sheets' fonts count) and fixes its size at `designed`, or at what its
// layout needs where that is more (a larger font, a fallback font with wider or taller glyphs), so
// that no text is cut; returns the size.
QSize FixDialogSize(QWidget& dialog, QSize designed);

// Sets the least size of `widget` (polished) to `least`, or to what its text needs where that is more.
void SetLeastSize(QWidget& widget, QSize least);

// A sunken horizontal line, 2 pixels high, between parts of a dialog.
QFrame* NewRule(QWidget* parent);

// One row of a form in columns 0 and 1 of `form`: the caption, right-aligned, in a label that is the
// buddy of the line edit beside it. Each is at least the size given (SetLeastSize) and named as given; the label is
// returned in `label`, the edit as the result. Both belong to the form's widget.
struct CaptionedRow {
    QString labelName;
    QString caption;
    QString editName;
};
QLineEdit* AddCaptionedRow(QGridLayout& form, int row, const CaptionedRow& names, QLabel*& label, QSize labelSize,
                           QSize editSize);
