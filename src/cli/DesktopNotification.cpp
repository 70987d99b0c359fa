#include "cli/DesktopNotification.h"

#include <cstdint>
#include <systemd/sd-bus.h>

bool SendDesktopNotification(const std::string& summary, const std::string& body, bool urgent)
{
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0)
        return false;
    sd_bus_message* reply = nullptr;
    sd_bus_error error{}; // all null, as SD_BUS_ERROR_NULL makes it without that macro's C-only compound literal
    // Notify(app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout); urgency 2
    // is critical, which keeps the notification up until it is seen.
    const int result = sd_bus_call_method(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
        "Notify", &error, &reply, "susssasa{sv}i", "Zephyrcask", std::uint32_t{0}, "drive-harddisk", summary.c_str(),
        body.c_str(), 0, 1, "urgency", "y", static_cast<std::uint8_t>(urgent ? 2 : 1), std::int32_t{-1});
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return result >= 0;
}
