#pragma once
// A one-line label that never asks for more width than it has: a text too long for it is
// elided in the middle, and shown whole in its tooltip.

#include <QLabel>

class Elided_Label : public QLabel {
public:
    explicit Elided_Label(QWidget* parent = nullptr);

    // Sets the whole text.
    void set_full_text(const QString& text);
    // The whole text.
    QString full_text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Shows as much of the text as fits.
    void elide();

    QString full_;
};
