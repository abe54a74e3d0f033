#pragma once
// A box that holds a path: a file dropped on it replaces its text with the file's path, and
// its tooltip shows the whole path (or what the box is for, while it is empty).

#include <QLineEdit>
#include <functional>

class Path_Box : public QLineEdit {
public:
    // help: the tooltip of the empty box.
    Path_Box(const QString& help, QWidget* parent);

    // Called with the path of a file dropped on the box, after the box shows it.
    std::function<void(const QString& path)> dropped;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QString help_;
};

// The local file that dropped data names, or an empty text.
QString dropped_file(const class QMimeData* data);
