#include "qtbase/AccessibleStatus.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

const char* const kStatusProperty = "zephyrcaskStatusBand";

// Painted widgets are plain frames to Qt; the marked ones are told apart by their property.
QAccessibleInterface* StatusBandInterface(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || !widget->property(kStatusProperty).toBool())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::StatusBar);
}

} // namespace

void SetStatusText(QWidget* band, const QString& text)
{
    [[maybe_unused]] static const bool installed = [] {
        QAccessible::installFactory(StatusBandInterface);
        return true;
    }();
    // Marked before the name is set: setting it may make the band's interface, which is then kept.
    band->setProperty(kStatusProperty, true);
    // A changed name is announced by Qt itself (a name-changed event).
    band->setAccessibleName(text);
}
