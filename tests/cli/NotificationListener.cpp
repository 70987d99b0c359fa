// Stands in for the desktop's notification server on a private session bus: takes the name
// org.freedesktop.Notifications, creates the file named by its first argument once it has it, prints
// the summary and body of each notification it is sent, and ends after the seconds of its second
// argument.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <systemd/sd-bus.h>

namespace {

int OnNotify(sd_bus_message* message, void*, sd_bus_error*)
{
    const char* app = nullptr;
    std::uint32_t replaces = 0;
    const char* icon = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    if (const int error = sd_bus_message_read(message, "susss", &app, &replaces, &icon, &summary, &body); error < 0)
        return error;
    std::printf("%s\n%s\n", summary, body);
    std::fflush(stdout);
    return sd_bus_reply_method_return(message, "u", std::uint32_t{1});
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", OnNotify, 0),
    SD_BUS_VTABLE_END,
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0 ||
        sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                 kVtable, nullptr) < 0 ||
        sd_bus_request_name(bus, "org.freedesktop.Notifications", 0) < 0)
        return 1;
    std::ofstream(argv[1]) << "ready\n";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[2]));
    while (std::chrono::steady_clock::now() < end) {
        if (sd_bus_process(bus, nullptr) > 0)
            continue;
        sd_bus_wait(bus, 100000);
    }
    sd_bus_flush_close_unref(bus);
    return 0;
}
