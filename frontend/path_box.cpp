#include "path_box.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

QString dropped_file(const QMimeData* data)
{
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty())
        return QString();
    return data->urls().first().toLocalFile();
}

Path_Box::Path_Box(const QString& help, QWidget* parent)
    : QLineEdit(parent), help_(help)
{
    setToolTip(help_);
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        setToolTip(text.isEmpty() ? help_ : text);
    });
}

void Path_Box::dragEnterEvent(QDragEnterEvent* event)
{
    if (!dropped_file(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QLineEdit::dragEnterEvent(event);
}

void Path_Box::dragMoveEvent(QDragMoveEvent* event)
{
    if (!dropped_file(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QLineEdit::dragMoveEvent(event);
}

void Path_Box::dropEvent(QDropEvent* event)
{
    const QString path = dropped_file(event->mimeData());
    if (path.isEmpty()) {
        QLineEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    setText(path);
    if (dropped)
        dropped(path);
}
