#include "RegistryFileBackend.h"

#include "platform/registry/RegistryHive.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <dirent.h>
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
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    Fd(Fd&& other) noexcept : m_fd(other.release()) {}
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset() noexcept
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// mkdir -p; folders made here are for this user alone.
bool makeFolders(const std::string& path)
{
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        const auto part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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

enum class Load { Ok, Unreadable, Damaged };

// What a hive file was when it was read, to tell one damaged file from another.
struct Seen {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const Seen&) const = default;
};

Seen seen(const std::string& path, const struct stat& st)
{
    return {path, st.st_dev, st.st_ino, st.st_size, std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Damaged files the user has been told of: only those are set aside by a save.
std::mutex g_damageMutex;
std::vector<Seen> g_reportedDamage;

void noteReported(const Seen& file)
{
    const std::lock_guard guard(g_damageMutex);
    if (std::find(g_reportedDamage.begin(), g_reportedDamage.end(), file) == g_reportedDamage.end())
        g_reportedDamage.push_back(file);
}

bool wasReported(const Seen& file)
{
    const std::lock_guard guard(g_damageMutex);
    return std::find(g_reportedDamage.begin(), g_reportedDamage.end(), file) != g_reportedDamage.end();
}

std::atomic<int> g_reads{0};
std::atomic<int> g_writes{0};
std::atomic<std::int64_t> g_lockPatienceMs{kDefaultLockPatience.count()};

// The file a path names, through any symbolic links: a user who keeps the settings
// elsewhere and links them here keeps the link.
std::string throughLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::string target(PATH_MAX, '\0');
        const auto n = ::readlink(path.c_str(), target.data(), target.size());
        if (n <= 0 || std::size_t(n) >= target.size())
            return path;
        target.resize(std::size_t(n));
        path = target.front() == '/' ? target : folderOf(path) + "/" + target;
    }
    return path;
}

// Waits for the lock a bounded time: a copy that hangs while it holds it must not
// freeze every other copy (nor keep them from ending). flock() itself can't time out, so
// a thread of its own waits in it, on a second descriptor of the same open file (whose
// lock is then ours), and lets the lock go again if we have given up meanwhile. Waiting
// in flock() rather than polling keeps a copy that saves again and again from starving
// the others.
bool lockWithin(int fd, std::chrono::milliseconds patience)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
        return false;
    const int waiting = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (waiting < 0)
        return false;
    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool locked = false;
        bool abandoned = false;
    };
    auto wait = std::make_shared<Wait>();
    std::thread([wait, waiting] {
        int result;
        while ((result = ::flock(waiting, LOCK_EX)) != 0 && errno == EINTR) {
        }
        std::unique_lock guard(wait->mutex);
        wait->finished = true;
        wait->locked = result == 0;
        if (wait->abandoned && result == 0)
            ::flock(waiting, LOCK_UN);
        wait->done.notify_one();
        guard.unlock();
        ::close(waiting);
    }).detach();
    std::unique_lock guard(wait->mutex);
    if (wait->done.wait_for(guard, patience, [&] { return wait->finished; }))
        return wait->locked;
    wait->abandoned = true;
    return false;
}

// Removes temp files of earlier saves that were killed before their rename. Called
// under the lock, when no save of any copy is under way: every one left is stale.
void removeStaleTemps(const std::string& file)
{
    const auto folder = folderOf(file);
    const auto prefix = file.substr(file.rfind('/') + 1) + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue; // not a name mkostemp gave us
        const auto path = folder + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// The hive is read once when a key is opened and served from memory from then on. A key
// opened for writing holds the lock until it is closed, and its changes are written
// then, in one replacement of the file: a save is one read and one write, and saves of
// several copies of the program never lose each other's values.
class FileBackend final : public Backend {
public:
    explicit FileBackend(std::string path) : m_path(std::move(path)), m_folder(folderOf(m_path)) {}

    bool open(Root root, const std::u16string& path, bool create) override
    {
        close();
        const std::u16string key = rootName(root) + (path.empty() ? std::u16string() : u"\\" + path);
        if (create) {
            if (!lockAndRead())
                return false;
            if (!path.empty() && !m_hive.keyExists(key)) {
                if (!m_hive.addKey(key)) {
                    close();
                    return false;
                }
                m_dirty = true;
            }
        } else {
            if (!read(throughLinks(m_path), m_hive))
                return false;
            if (!path.empty() && !m_hive.keyExists(key)) {
                m_hive = Hive();
                return false;
            }
        }
        m_key = key;
        m_open = true;
        return true;
    }

    void close() noexcept override
    {
        m_open = false;
        m_dirty = false;
        m_setAside = false;
        m_key.clear();
        m_hive = Hive();
        m_lock.reset();
    }

    bool isOpen() const override { return m_open; }

    Query get(const std::u16string& name, Value& out) override
    {
        const auto* value = m_hive.find(m_key, name);
        if (!value)
            return Query::Missing;
        out = value->value;
        return Query::Found;
    }

    bool set(const std::u16string& name, const Value& value) override
    {
        if (m_lock.get() < 0) {
            // Opened for reading: the file as it is now, under the lock.
            if (!lockAndRead())
                return false;
            if (!isRoot() && !m_hive.keyExists(m_key))
                return false; // deleted since it was opened
        }
        if (!m_hive.set(m_key, name, value))
            return false;
        m_dirty = true;
        return true;
    }

    bool flush() override
    {
        if (!m_dirty)
            return true;
        m_dirty = false;
        return write();
    }

private:
    bool isRoot() const { return m_key.find(u'\\') == std::u16string::npos; }

    std::string damagedMessage(const ParseError& error) const
    {
        return "The settings file " + m_path + " is damaged at line " + std::to_string(error.line) + ": "
            + error.reason;
    }

    // The hive as the file holds it; false when the file can't be read. A damaged file
    // is an error of its own, so that the user hears of it.
    bool read(const std::string& file, Hive& hive) const
    {
        ParseError error;
        Seen what;
        switch (load(file, hive, error, what)) {
        case Load::Damaged:
            noteReported(what);
            throw Error(damagedMessage(error));
        case Load::Unreadable:
            return false;
        case Load::Ok:
            break;
        }
        return true;
    }

    static Load load(const std::string& file, Hive& hive, ParseError& error, Seen& what)
    {
        ++g_reads;
        // Never waits: a named pipe or a device in the file's place is only unreadable.
        Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
        if (fd.get() < 0)
            return errno == ENOENT || errno == ENOTDIR ? Load::Ok : Load::Unreadable;
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return Load::Unreadable;
        what = seen(file, st);
        if (st.st_size > kMaxFileSize) {
            error = {1, "the file is larger than 16 MiB"};
            return Load::Damaged;
        }
        std::string bytes;
        bytes.reserve(std::size_t(st.st_size));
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
            if (bytes.size() > std::size_t(kMaxFileSize)) {
                error = {1, "the file is larger than 16 MiB"};
                return Load::Damaged;
            }
        }
        return hive.parse(bytes, error) ? Load::Ok : Load::Damaged;
    }

    // Takes the lock and reads the file under it. A damaged file the user has already
    // been told of is set aside by the write; one they have not is reported first, and
    // nothing is set aside until a later save.
    bool lockAndRead()
    {
        if (!makeFolders(m_folder))
            return false;
        Fd lock(::open((m_path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (lock.get() < 0
            || !lockWithin(lock.get(), std::chrono::milliseconds(g_lockPatienceMs.load())))
            return false;
        m_target = throughLinks(m_path);
        m_hive = Hive();
        ParseError error;
        Seen what;
        switch (load(m_target, m_hive, error, what)) {
        case Load::Unreadable:
            return false;
        case Load::Damaged:
            if (!wasReported(what)) {
                noteReported(what);
                throw Error(damagedMessage(error));
            }
            m_hive = Hive();
            m_setAside = true;
            break;
        case Load::Ok:
            break;
        }
        m_lock = std::move(lock);
        return true;
    }

    // Keeps a damaged file under a new name beside it; the hive is then started anew.
    bool keepDamaged() const
    {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm local {};
        ::localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        for (int n = 1; n < 100; ++n) {
            // Appended piece by piece: "-" + std::to_string(n) trips GCC 12's -Wrestrict at -O3.
            std::string name = m_target + kDamagedSuffix + stamp;
            if (n > 1)
                name.append(1, '-').append(std::to_string(n));
            // A hard link never replaces an existing file; the save then renames over
            // the old name, so the damaged content lives on under the new one.
            if (::link(m_target.c_str(), name.c_str()) == 0)
                return true;
            if (errno == EEXIST)
                continue;
            struct stat st {};
            if (::lstat(name.c_str(), &st) == 0)
                continue;
            return ::rename(m_target.c_str(), name.c_str()) == 0; // no hard links on this file system
        }
        return false;
    }

    // Replaces the file with the hive, atomically, keeping the mode the file had.
    bool write()
    {
        if (m_setAside) {
            if (!keepDamaged())
                return false;
            m_setAside = false;
        }
        removeStaleTemps(m_target);
        mode_t mode = 0600;
        if (struct stat st {}; ::stat(m_target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            mode = st.st_mode & 07777;
        std::string temp = m_target + ".tmp-XXXXXX";
        Fd out(::mkostemp(temp.data(), O_CLOEXEC)); // mode 0600
        if (out.get() < 0)
            return false;
        ++g_writes;
        const bool written = (mode == 0600 || ::fchmod(out.get(), mode) == 0)
            && writeAll(out.get(), m_hive.serialise()) && ::fsync(out.get()) == 0
            && ::close(out.release()) == 0 && ::rename(temp.c_str(), m_target.c_str()) == 0;
        if (!written) {
            ::unlink(temp.c_str());
            return false;
        }
        Fd folder(::open(folderOf(m_target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() >= 0)
            ::fsync(folder.get()); // the rename itself survives a crash
        return true;
    }

    std::string m_path;
    std::string m_folder;
    std::string m_target; // m_path through its links, where the file is written
    std::u16string m_key;
    bool m_open = false;
    Hive m_hive;         // the file as read when the key was opened, with what set() changed
    Fd m_lock;           // held from the first change to the close
    bool m_dirty = false;
    bool m_setAside = false; // the file read was damaged: kept under another name by the write
};

} // namespace

std::string hiveFilePath()
{
    std::string config;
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

FileActivity fileActivity()
{
    return {g_reads.load(), g_writes.load()};
}

void setLockPatience(std::chrono::milliseconds patience)
{
    g_lockPatienceMs = patience.count();
}

} // namespace platform::registry
