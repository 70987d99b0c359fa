/*
 * Reads the mount table the kernel gives this process and finds mounts by their id. ParseMountInfo
 * splits each mountinfo line into fields and undoes their octal escapes. MountOf reads the whole
 * file again on every call and returns the first mount with the id asked for. MountIdAt gets an
 * entry's mount id from statx, ready for MountOf or MountPointOf to look up.
 */
#include "platform/MountTable.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

std::string UnescapeMountField(const std::string& field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // An escape is a backslash followed by three octal digits, though only the first is
        // checked as a digit: "\040" reads "040" in base 8, which is 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && std::isdigit(static_cast<unsigned char>(field[i + 1]))) {
            text += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
            // This skips the three digits; the loop's own increment then moves past the last of
            // them.
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

std::vector<CMount> ParseMountInfo(const std::string& text)
{
    // Each line: mount id, parent id, major:minor, root within its file system, mount point, the mount's
    // options, optional fields up to a "-", then the file system's type, source and options.
    std::vector<CMount> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        CMount mount;
        std::string parent, device, root, mountPoint;
        // A line with fewer than five fields is skipped; the parent id, device and root are read
        // only to get past them.
        if (!(fields >> mount.nId >> parent >> device >> root >> mountPoint))
            continue;
        mount.strMountPoint = UnescapeMountField(mountPoint);
        std::string field;
        // This skips the mount's own options and any optional fields, up to the "-" that separates
        // them from the file system's fields.
        while (fields >> field && field != "-") {
        }
        std::string type, source, options;
        // Without a "-", or with no type and source after it, the mount keeps only its id and
        // mount point; options may be missing and stay empty.
        if (fields >> type >> source) {
            fields >> options;
            mount.strFileSystem = UnescapeMountField(type);
            mount.strSource = UnescapeMountField(source);
            mount.strOptions = UnescapeMountField(options);
        }
        mounts.push_back(std::move(mount));
    }
    return mounts;
}

std::optional<CMount> MountOf(std::uint64_t id)
{
    std::ifstream file("/proc/self/mountinfo");
    std::ostringstream text;
    text << file.rdbuf();
    for (CMount& mount : ParseMountInfo(text.str())) {
        if (mount.nId == id)
            return std::move(mount);
    }
    return std::nullopt;
}

std::string MountPointOf(std::uint64_t id)
{
    const std::optional<CMount> mount = MountOf(id);
    return mount ? mount->strMountPoint : std::string();
}

int MountIdAt(int dirFd, const char* name, int flags, std::uint64_t* id, mode_t* mode)
{
    struct statx st = {};
    if (::statx(dirFd, name, flags, STATX_MNT_ID | STATX_TYPE, &st) != 0)
        return errno;
    // statx can succeed without filling the mount id, so the mask is checked; a missing bit is
    // reported as ENOSYS.
    if ((st.stx_mask & STATX_MNT_ID) == 0)
        return ENOSYS;
    *id = st.stx_mnt_id;
    // S_IFMT keeps only the type bits, without the permissions.
    if (mode != nullptr)
        *mode = st.stx_mode & S_IFMT;
    return 0;
}
