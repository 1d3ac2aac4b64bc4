/*
 * Keeps registry keys and values in a single hive file, reading the whole file for each query and
 * replacing it whole for each change. open() settles the key that later get() and set() calls work
 * on; between calls the object keeps that key's name and an open flag, but no copy of the hive.
 * Changes run as callbacks inside commit(), which takes a lock, loads the hive, applies the
 * callback, writes a temporary file and renames it over the old one. Reads take no lock, because
 * the rename shows them either the old file or the new one.
 */
#include "RegistryFileBackend.h"

#include "RegistryHive.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::registry {

namespace {

constexpr off_t kMaxFileSize = 16 * 1024 * 1024; // far beyond any real hive; bounds what we read

// Closes a descriptor on every way out.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Two copies would close the same number twice, the second time perhaps after another open had
    // been given it.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Hands the descriptor over, so the destructor leaves it alone; commit() needs this to look at
    // the result of close() itself.
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// "/a/b.reg" gives "/a", "/b.reg" gives "/" and a bare "b.reg" gives ".".
std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// mkdir -p; folders made here are for this user alone.
bool makeFolders(const std::string& path)
{
    // Starts at 1 so that a leading slash isn't taken for an empty name: "/a/b" makes "/a", then
    // "/a/b".
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const auto part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also what mkdir reports for a plain file of that name, so the last part is checked
    // to be a folder.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A write may take only part of the bytes; the loop goes on from there, and an interrupted call is
// repeated.
bool writeAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// A file that doesn't exist counts as Ok with nothing in it. Damaged comes with the error filled
// in.
enum class Load { Ok, Unreadable, Damaged };

class FileBackend final : public Backend {
public:
    explicit FileBackend(std::string path) : m_path(std::move(path)), m_folder(folderOf(m_path)) {}

    bool open(Root root, const std::u16string& path, bool create) override
    {
        const std::u16string key = rootName(root) + (path.empty() ? std::u16string() : u"\\" + path);
        if (!create) {
            Hive hive;
            if (!readHive(hive))
                return false;
            if (!path.empty() && !hive.keyExists(key))
                return false;
        } else if (!commit([&](Hive& hive) {
                       // The root needs no entry of its own, and a key already there needs no
                       // write, so the file stays as it is.
                       if (path.empty() || hive.keyExists(key))
                           return Change::None;
                       return hive.addKey(key) ? Change::Made : Change::Refused;
                   })) {
            return false;
        }
        // Set only once all has succeeded: a failed open() leaves the key opened before in place.
        m_key = key;
        m_open = true;
        return true;
    }

    void close() noexcept override
    {
        m_open = false;
        m_key.clear();
    }

    bool isOpen() const override { return m_open; }

    // Missing means the key is there without such a value; Failed means the file or the key itself
    // can't be had. A damaged file throws from readHive().
    Query get(const std::u16string& name, Value& out) override
    {
        Hive hive;
        if (!readHive(hive))
            return Query::Failed;
        if (!isRoot() && !hive.keyExists(m_key))
            return Query::Failed; // deleted since it was opened
        const auto* value = hive.find(m_key, name);
        if (!value)
            return Query::Missing;
        out = value->value;
        return Query::Found;
    }

    bool set(const std::u16string& name, const Value& value) override
    {
        return commit([&](Hive& hive) {
            if (!isRoot() && !hive.keyExists(m_key))
                return Change::Refused;
            return hive.set(m_key, name, value) ? Change::Made : Change::Refused;
        });
    }

private:
    enum class Change { None, Made, Refused };

    // Relies on root names holding no backslash: open() adds one only in front of a path.
    bool isRoot() const { return m_key.find(u'\\') == std::u16string::npos; }

    std::string damagedMessage(const ParseError& error) const
    {
        return "The settings file " + m_path + " is damaged at line " + std::to_string(error.line) + ": "
            + error.reason;
    }

    // The hive as the file holds it; false when the file can't be read. A damaged file
    // is an error of its own, so that the user hears of it.
    bool readHive(Hive& hive) const
    {
        ParseError error;
        switch (load(hive, error)) {
        case Load::Damaged:
            throw Error(damagedMessage(error));
        case Load::Unreadable:
            return false;
        case Load::Ok:
            break;
        }
        return true;
    }

    Load load(Hive& hive, ParseError& error) const
    {
        Fd fd(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
        // No file yet is an empty hive, so reading works before the first save. The caller's hive
        // is left untouched here.
        if (fd.get() < 0)
            return errno == ENOENT || errno == ENOTDIR ? Load::Ok : Load::Unreadable;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return Load::Unreadable;
        if (st.st_size > kMaxFileSize) {
            error = {1, "the file is larger than 16 MiB"};
            return Load::Damaged;
        }
        std::string bytes;
        char buffer[65536];
        while (true) {
            const auto n = ::read(fd.get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Load::Unreadable;
            if (n == 0)
                break;
            bytes.append(buffer, std::size_t(n));
            // Counted again while reading, since the file may have grown after fstat().
            if (bytes.size() > std::size_t(kMaxFileSize)) {
                error = {1, "the file is larger than 16 MiB"};
                return Load::Damaged;
            }
        }
        return hive.parse(bytes, error) ? Load::Ok : Load::Damaged;
    }

    // Keeps a damaged file under a new name beside it; the hive is then started anew.
    bool keepDamaged() const
    {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        ::localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        // Saves within the same second get "-2", "-3" and so on up to "-99" after the stamp.
        for (int n = 1; n < 100; ++n) {
            const auto name = m_path + kDamagedSuffix + stamp + (n > 1 ? "-" + std::to_string(n) : "");
            // A hard link never replaces an existing file; the save then renames over
            // the old name, so the damaged content lives on under the new one.
            if (::link(m_path.c_str(), name.c_str()) == 0)
                return true;
            if (errno == EEXIST)
                continue;
            struct stat st {};
            // rename() would replace a file of that name without a word, so the name must be free
            // first.
            if (::lstat(name.c_str(), &st) == 0)
                continue;
            return ::rename(m_path.c_str(), name.c_str()) == 0; // no hard links on this file system
        }
        return false;
    }

    // Read, change and replace the file under the lock, so that saves of several
    // copies of the program never lose each other's values.
    bool commit(const std::function<Change(Hive&)>& change)
    {
        if (!makeFolders(m_folder))
            return false;
        // The lock has a file of its own because the hive file is replaced on each save, and a
        // lock on the old one would not hold off a process that opens the new one. Closing the
        // descriptor frees it.
        Fd lock(::open((m_path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (lock.get() < 0)
            return false;
        while (::flock(lock.get(), LOCK_EX) != 0)
            if (errno != EINTR)
                return false;

        Hive hive;
        ParseError error;
        switch (load(hive, error)) {
        case Load::Unreadable:
            return false;
        case Load::Damaged:
            if (!keepDamaged())
                return false;
            // Drops whatever the failed parse had already put in.
            hive = Hive();
            break;
        case Load::Ok:
            break;
        }
        switch (change(hive)) {
        case Change::Refused:
            return false;
        case Change::None:
            return true;
        case Change::Made:
            break;
        }

        // In the same folder, as a rename can't cross file systems. mkostemp() puts the real name
        // into this string.
        std::string temp = m_path + ".tmp-XXXXXX";
        Fd out(::mkostemp(temp.data(), O_CLOEXEC)); // mode 0600
        if (out.get() < 0)
            return false;
        // The order matters: the bytes must be on disk before the rename, or a crash could leave
        // the hive's name on an incomplete file.
        const bool written = writeAll(out.get(), hive.serialise()) && ::fsync(out.get()) == 0
            && ::close(out.release()) == 0 && ::rename(temp.c_str(), m_path.c_str()) == 0;
        if (!written) {
            ::unlink(temp.c_str());
            return false;
        }
        Fd folder(::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0)
            ::fsync(folder.get()); // the rename itself survives a crash
        return true;
    }

    std::string m_path;
    std::string m_folder;
    std::u16string m_key;
    bool m_open = false;
};

} // namespace

std::string hiveFilePath()
{
    std::string config;
    // A relative XDG_CONFIG_HOME is ignored. Without HOME the user database gives the folder, and
    // "/" is the last resort.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* user = ::getpwuid(::getuid());
            home = user ? user->pw_dir : "/";
        }
        config = std::string(home) + "/.config";
    }
    return config + "/tockly/registry.reg";
}

std::unique_ptr<Backend> makeFileBackend(std::string path)
{
    return std::make_unique<FileBackend>(std::move(path));
}

std::unique_ptr<Backend> makeBackend()
{
    return makeFileBackend(hiveFilePath());
}

} // namespace platform::registry
