#include "window_watch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <xcb/xcb.h>

namespace {

// Looks at the X events of the application for the destruction of one window.
class Destroy_Watch : public QAbstractNativeEventFilter {
public:
    Destroy_Watch(QWidget* window, std::function<void()> gone) : window_(window), gone_(std::move(gone)) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || window_ == nullptr || !window_->testAttribute(Qt::WA_WState_Created))
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (destroyed->window != window_->winId() || called_)
            return false;
        called_ = true;
        // Not from inside the event's own handling: what gone does may run event loops.
        QMetaObject::invokeMethod(QCoreApplication::instance(), gone_, Qt::QueuedConnection);
        return false;
    }

private:
    QPointer<QWidget> window_;
    std::function<void()> gone_;
    bool called_ = false;
};

}  // namespace

std::unique_ptr<QAbstractNativeEventFilter> watch_window_destroyed(QWidget* window, std::function<void()> gone)
{
    auto watch = std::make_unique<Destroy_Watch>(window, std::move(gone));
    // Taken out of the application's filters again as it is destroyed.
    QCoreApplication::instance()->installNativeEventFilter(watch.get());
    return watch;
}
