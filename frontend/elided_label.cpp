#include "elided_label.h"

Elided_Label::Elided_Label(QWidget* parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void Elided_Label::set_full_text(const QString& text)
{
    full_ = text;
    elide();
}

QString Elided_Label::full_text() const
{
    return full_;
}

QSize Elided_Label::sizeHint() const
{
    return {fontMetrics().averageCharWidth() * 20, fontMetrics().height()};
}

QSize Elided_Label::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void Elided_Label::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void Elided_Label::elide()
{
    // One line: a line end in the text would change the label's height.
    const QString line = QString(full_).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString shown = fontMetrics().elidedText(line, Qt::ElideMiddle, width());
    setText(shown);
    setToolTip(shown == line ? QString() : full_);
}
